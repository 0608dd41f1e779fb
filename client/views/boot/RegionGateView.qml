import QtQuick
import Pelko
import Pelko.App

// The whole screen while the gateway refuses this region: a crossed-out
// globe, the title (with the observed country), the body and a button that
// checks again. While a check runs the globe gives way to a small ring and
// the button is off.
Rectangle {
    id: root
    objectName: "regionGateView"
    // The boot road's state, where the texts and the retry come from; a
    // picture sets the texts itself.
    property BootState bootState: null
    property string title: bootState ? bootState.regionTitle : ""
    property string body: bootState ? bootState.regionBody : ""
    property string buttonText: bootState ? bootState.regionButton : ""
    property bool checking: bootState ? bootState.regionChecking : false
    property bool rightToLeft: bootState ? bootState.regionRightToLeft : false
    signal retry()
    onRetry: if (bootState) bootState.retryRegionAccess()
    color: Theme.scheme.surface
    LayoutMirroring.enabled: rightToLeft
    LayoutMirroring.childrenInherit: true

    Flickable {
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(column.implicitHeight + 64, height)
        boundsBehavior: Flickable.StopAtBounds
        Item {
            width: parent.width
            height: Math.max(0, root.height - 64)
            y: 32
            Column {
                id: column
                anchors.centerIn: parent
                width: Math.min(440, root.width - 48)
                spacing: 16
                Item {
                    width: parent.width
                    height: 64
                    Icon {
                        objectName: "regionGlobe"
                        anchors.centerIn: parent
                        visible: !root.checking
                        name: "public_off"
                        size: 64
                        color: Theme.scheme.error
                    }
                    ProgressRing {
                        objectName: "regionChecking"
                        anchors.centerIn: parent
                        visible: root.checking
                        width: 16
                        height: 16
                        strokeWidth: 2
                        color: Theme.scheme.primary
                    }
                }
                Text {
                    objectName: "regionTitle"
                    width: parent.width
                    text: root.title
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    font: Theme.headlineSmall
                    color: Theme.scheme.onSurface
                    Accessible.role: Accessible.Heading
                    Accessible.name: root.title
                    Accessible.ignored: !visible
                }
                ReadText {
                    objectName: "regionBody"
                    width: parent.width
                    text: root.body
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    font: Theme.bodyMedium
                    color: Theme.scheme.onSurfaceVariant
                }
                FilledButton {
                    objectName: "regionRetry"
                    anchors.horizontalCenter: parent.horizontalCenter
                    enabled: !root.checking
                    text: "\u21BB  " + root.buttonText
                    onClicked: root.retry()
                }
            }
        }
    }
}
