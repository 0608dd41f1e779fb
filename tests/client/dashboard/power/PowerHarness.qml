import QtQuick
import Pelko
import Pelko.App

// The button with the time and pill under it, as the dashboard stacks them,
// over the hosts the details open in, in the interface's direction as the
// root view holds them.
LayoutDirectionScope {
    id: top
    required property PowerButtonController controller
    required property ConnectFlowSheetModel flowSheet

    Rectangle { anchors.fill: parent; color: Theme.scheme.surface }
    Column {
        anchors.centerIn: parent
        spacing: 8
        PowerButton { anchors.horizontalCenter: parent.horizontalCenter; controller: top.controller }
        ConnectionTime {
            anchors.horizontalCenter: parent.horizontalCenter
            controller: top.controller
            flowSheet: top.flowSheet
        }
    }
    SheetHost { }
    DialogHost { }
}
