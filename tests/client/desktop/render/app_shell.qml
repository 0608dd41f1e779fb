import QtQuick
import Pelko
import Pelko.App

// The application frame: header, navigation rail, a page beside it and a
// status message at the top right.
Rectangle {
    id: page
    required property WindowHeaderState header
    required property SidebarState sidebar
    required property StatusManagerState status
    color: Theme.scheme.surface
    WindowHeaderContainer {
        anchors.fill: parent
        headerState: page.header
        AppSidebarContainer {
            anchors.fill: parent
            sidebar: page.sidebar
            CommonScaffold {
                anchors.fill: parent
                title: "Dashboard"
                Column {
                    width: parent.width
                    padding: 16
                    spacing: 12
                    Row {
                        spacing: 12
                        CommonCard {
                            type: "filled"
                            width: 280
                            info: ({ label: "Network speed", iconData: "speed" })
                            Item { width: 1; height: 72 }
                        }
                        CommonCard {
                            type: "filled"
                            width: 280
                            info: ({ label: "Traffic usage", iconData: "data_usage" })
                            Item { width: 1; height: 72 }
                        }
                    }
                    CommonCard {
                        width: 572
                        info: ({ label: "Network detection", iconData: "network_check" })
                        Item { width: 1; height: 96 }
                    }
                }
            }
        }
    }
    ShellStatusView {
        status: page.status
    }
}
