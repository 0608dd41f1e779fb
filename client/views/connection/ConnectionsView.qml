import QtQuick
import Pelko
import Pelko.App

// The engine's open connections, refreshed every second: search, keyword
// chips from the rows' chains, close one or all.
CommonScaffold {
    id: view
    required property AppState appState
    required property string page
    required property string label
    required property ConnectionServices services
    readonly property ConnectionsPage model: services ? services.createConnectionsPage() : null
    objectName: "connectionsView"
    title: L10n.connections
    searchState: ({ onSearch: function (text) { if (view.model) view.model.setQuery(text) },
                    autoAddSearch: true, query: undefined })
    keywordsUpdate: function (list) { if (view.model) view.model.setKeywords(list) }
    scrollTarget: rowsList.view
    Component.onDestruction: if (model) model.destroy()

    actions: [
        IconButton {
            objectName: "closeAllConnections"
            iconName: "delete_sweep"
            text: L10n.close + " " + L10n.connections
            onClicked: if (view.model) view.model.closeAll()
        }
    ]

    NullStatus {
        objectName: "connectionsEmpty"
        anchors.fill: parent
        visible: !view.model || view.model.rows.count === 0
        label: L10n.nullTip(L10n.connections)
        illustration: Component { ConnectionEmptyIllustration {} }
    }
    TrackerList {
        id: rowsList
        anchors.fill: parent
        visible: view.model !== null && view.model.rows.count > 0
        rows: view.model ? view.model.rows : null
        closable: true
        detailsTitle: L10n.details(L10n.connection)
        onKeywordPicked: (name) => view.addKeyword(name)
        onCloseRequested: (id) => view.model.close(id)
    }
}
