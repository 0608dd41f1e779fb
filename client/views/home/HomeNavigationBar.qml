pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Pelko
import Pelko.App

// The narrow layout's navigation bar: one entry per page with its icon and
// name, the current one marked. Heard as a tab list.
Rectangle {
    id: bar
    objectName: "homeNavigationBar"
    required property SidebarState sidebar
    implicitHeight: 72
    height: 72
    color: Theme.scheme.surfaceContainer
    Accessible.role: Accessible.PageTabList
    Accessible.ignored: !visible

    Row {
        anchors.fill: parent
        Repeater {
            model: bar.sidebar
            delegate: T.TabButton {
                id: entry
                required property int index
                required property string iconName
                required property string label
                readonly property bool selected: index === bar.sidebar.currentIndex
                objectName: "navigationBarEntry_" + index
                width: bar.width / Math.max(1, bar.sidebar.count)
                height: bar.height
                text: label
                checkable: false
                checked: selected
                focusPolicy: Qt.StrongFocus
                Accessible.name: label
                Accessible.ignored: !visible
                onClicked: bar.sidebar.select(index)
                Keys.onReturnPressed: entry.clicked()
                Keys.onEnterPressed: entry.clicked()
                Accessible.onPressAction: if (entry.enabled) entry.clicked()
                background: FocusRing { control: entry; controlRadius: 16 }
                contentItem: Column {
                    topPadding: 12
                    spacing: 4
                    Rectangle {
                        width: 64
                        height: 32
                        radius: 16
                        anchors.horizontalCenter: parent.horizontalCenter
                        color: entry.selected ? Theme.scheme.secondaryContainer : "transparent"
                        Behavior on color { ColorAnimation { duration: 200 } }
                        Icon {
                            anchors.centerIn: parent
                            name: entry.iconName
                            size: 23
                            color: entry.selected ? Theme.scheme.onSecondaryContainer : Theme.scheme.onSurfaceVariant
                            opacity: entry.enabled ? 1 : 0.38
                        }
                    }
                    Text {
                        width: entry.width - 8
                        anchors.horizontalCenter: parent.horizontalCenter
                        horizontalAlignment: Text.AlignHCenter
                        text: entry.label
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font: Theme.labelMedium
                        color: entry.selected ? Theme.scheme.onSurface : Theme.scheme.onSurfaceVariant
                        opacity: entry.enabled ? 1 : 0.38
                    }
                }
            }
        }
    }
}
