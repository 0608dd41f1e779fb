import QtQuick
import Pelko
import Pelko.App

// Subscription bars as a list shows them under its entries: a usual one, one
// without an end, one over its quota, and one without a quota (nothing).
LayoutDirectionScope {
    width: 760
    height: 760
    Rectangle {
        anchors.fill: parent
        color: Theme.scheme.surface
        Column {
            x: 24
            y: 24
            width: parent.width - 48
            spacing: 16
            Repeater {
                model: [
                    { upload: 1073741824, download: 536870912, total: 107374182400, expire: 1804462200 },
                    { upload: 0, download: 512, total: 1024, expire: 0 },
                    { upload: 3221225472, download: 0, total: 2147483648, expire: 0 },
                    { upload: 5, download: 5, total: 0, expire: 1804462200 }
                ]
                Rectangle {
                    id: entry
                    required property var modelData
                    required property int index
                    width: parent.width
                    height: bar.height + 48
                    radius: 12
                    color: Theme.scheme.surfaceContainerLow
                    Text {
                        anchors.left: parent.left
                        anchors.leftMargin: 12
                        y: 8
                        text: "Profile " + (entry.index + 1)
                        font: Theme.titleSmall
                        color: Theme.scheme.onSurface
                    }
                    SubscriptionInfoView {
                        id: bar
                        objectName: "subscriptionInfo_" + entry.index
                        x: 12
                        y: 36
                        width: parent.width - 24
                        info: entry.modelData
                    }
                }
            }
        }
    }
}
