import QtQuick
import Pelko
import Pelko.App

// The home page as the window shows it: under the window's header, inside
// the interface's direction scope, with the application's dialog host over
// both, all in the window's direction scope as the application view holds
// them.
LayoutDirectionScope {
    id: window
    required property AppState appState
    required property DesktopShell shell
    required property HomeServices home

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
    DialogHost {}
}
