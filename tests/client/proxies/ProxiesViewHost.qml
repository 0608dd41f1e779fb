import QtQuick
import Pelko
import Pelko.App

// The proxies page as the home page shows it, in the interface's direction
// scope, with the sheet and dialog hosts its menu and sheets open in.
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
        sheetHost: sheets
    }
    SheetHost { id: sheets }
    DialogHost {}
}
