import QtQuick
import Pelko

Rectangle {
    color: Theme.scheme.surface
    Column {
        id: content
        anchors.fill: parent
        anchors.margins: 24
        spacing: 12
        Repeater { model: 8; Rectangle { width: 500; height: 60; radius: 14; color: Theme.scheme.primaryContainer
            Text { anchors.centerIn: parent; text: "Row " + index; color: Theme.scheme.onPrimaryContainer } } }
    }
    SheetHost { id: host; backdrop: content }
    Component {
        id: sheet
        AdaptiveSheetScaffold {
            title: "Proxy settings"
            Column {
                width: parent ? parent.width : 0
                ListItem { width: parent.width; title: "Sort by delay"; subtitle: "Fastest first" }
                ListItem { width: parent.width; title: "Unfold groups"; delegate: ListSwitchDelegate { value: false } }
            }
        }
    }
    Component.onCompleted: Qt.callLater(function () { host.showSheet(sheet, function () {}) })
}
