import QtQuick
import Pelko
import Pelko.App

// The home page inside the interface's direction scope, as the root view
// shows it, with the application's dialog host over it.
LayoutDirectionScope {
    id: scope
    required property AppState appState
    required property DesktopShell shell
    required property HomeServices home

    HomePage {
        anchors.fill: parent
        appState: scope.appState
        shell: scope.shell
        home: scope.home
    }
    DialogHost {}
}
