import QtQuick
import Pelko

Rectangle {
    color: Theme.scheme.surface
    Item {
        width: 560; height: parent.height
        anchors.horizontalCenter: parent.horizontalCenter
        Rectangle { anchors.fill: parent; color: Theme.scheme.surfaceContainerLow }
        SheetHost { id: host }
    }
    Component {
        id: sheet
        AdaptiveSheetScaffold {
            title: "Quick settings"
            Column {
                width: parent ? parent.width : 0
                ListItem { width: parent.width; title: "System proxy"; delegate: ListSwitchDelegate { value: true } }
                ListItem { width: parent.width; title: "TUN"; delegate: ListSwitchDelegate { value: false } }
                ListItem { width: parent.width; title: "Allow LAN"; delegate: ListSwitchDelegate { value: true } }
            }
        }
    }
    Component.onCompleted: Qt.callLater(function () { host.showSheet(sheet, function () {}) })
}
