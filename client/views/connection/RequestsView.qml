import QtQuick
import Pelko
import Pelko.App

// The latest requests the engine announced, newest on top, followed until
// the user scrolls; the floating button turns following off and on.
CommonScaffold {
    id: view
    required property AppState appState
    required property string page
    required property string label
    required property ConnectionServices services
    readonly property RequestsPage model: services ? services.createRequestsPage() : null
    readonly property bool following: model ? model.autoScrollToEnd : false
    objectName: "requestsView"
    title: L10n.requests
    searchState: ({ onSearch: function (text) { if (view.model) view.model.setQuery(text) },
                    autoAddSearch: true, query: undefined })
    keywordsUpdate: function (list) { if (view.model) view.model.setKeywords(list) }
    Component.onDestruction: if (model) model.destroy()

    NullStatus {
        objectName: "requestsEmpty"
        anchors.fill: parent
        visible: !view.model || view.model.rows.count === 0
        label: L10n.nullTip(L10n.requests)
        illustration: Component { DataEmptyIllustration {} }
    }
    TrackerList {
        id: rowsList
        anchors.fill: parent
        visible: view.model !== null && view.model.rows.count > 0
        rows: view.model ? view.model.rows : null
        detailsTitle: L10n.details(L10n.request)
        follow: view.following
        onKeywordPicked: (name) => view.addKeyword(name)
        onUserScrolled: if (view.model) view.model.autoScrollToEnd = false
    }

    FollowButton {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        following: view.following
        onToggled: if (view.model) view.model.autoScrollToEnd = !view.model.autoScrollToEnd
    }
}
