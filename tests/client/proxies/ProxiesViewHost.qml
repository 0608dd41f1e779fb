import QtQuick
import Pelko
import Pelko.App

// The proxies page as the home page shows it, in the interface's direction
// scope, with the sheet and dialog hosts its menu and sheets open in.
LayoutDirectionScope {
    id: scope
    required property AppState appState
    required property ProxiesServices services

    ProxiesView {
        anchors.fill: parent
        appState: scope.appState
        services: scope.services
        page: "proxies"
        label: "Proxies"
        sheetHost: sheets
    }
    SheetHost { id: sheets }
    DialogHost {}
}
