import QtQuick
import Pelko
import Pelko.App

// The home page as the window shows it (FramedHomePage) with the window's
// status messages over it, as the application view holds them.
LayoutDirectionScope {
    id: window
    required property AppState appState
    required property DesktopShell shell
    required property HomeServices home
    // Every screen's notice reaches this line, as in the application view.
    readonly property StatusManagerState statusManagerState: window.shell.status

    WindowHeaderContainer {
        anchors.fill: parent
        headerState: window.shell.header
        LayoutDirectionScope {
            anchors.fill: parent
            HomePage {
                anchors.fill: parent
                appState: window.appState
                shell: window.shell
                home: window.home
            }
        }
    }
    ShellStatusView {
        status: window.shell.status
    }
    DialogHost {}
}
