import QtQuick
import Pelko
import Pelko.App

// The proxies page as the home page shows it, in the interface's direction scope.
LayoutDirectionScope {
    id: scope
    required property AppState appState
    required property DesktopShell shell
    required property HomeServices home

    ProxiesView {
        anchors.fill: parent
        appState: scope.appState
        home: scope.home
        page: "proxies"
        label: "Proxies"
    }
}
