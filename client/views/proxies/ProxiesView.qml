pragma ComponentBehavior: Bound
import QtQuick
import Pelko
import Pelko.App

// The proxy groups of the current profile and their nodes, in the tab
// layout (one tab per group, with a locate button and a floating delay test)
// or the list layout (folding group headers), as the display settings say.
CommonScaffold {
    id: view
    required property AppState appState
    required property string page
    required property string label
    required property ProxiesServices services
    readonly property ProxiesPage model: services ? services.createProxiesPage() : null
    readonly property bool isTab: model !== null && model.isTab
    objectName: "proxiesView"
    title: L10n.proxies
    searchState: ({ onSearch: function (text) { if (view.model) view.model.setQuery(text) },
                    autoAddSearch: true, query: undefined })
    Component.onDestruction: if (model) model.destroy()

    // Leaving the page leaves its search too.
    Connections {
        target: view.appState
        function onCurrentPageChanged() { if (view.appState.currentPage !== view.ownLabel) view.handleExitSearching() }
    }
    readonly property int ownLabel: 1  // the proxies page label

    property Item sheetHost: null

    actions: [
        IconButton {
            objectName: "proxiesLocate"
            visible: view.isTab
            iconName: "adjust"
            text: L10n.proxies
            onClicked: view.locate()
        },
        Item {
            implicitWidth: menuButton.implicitWidth
            implicitHeight: menuButton.implicitHeight
            CommonPopupBox {
                id: menuBox
                anchors.fill: parent
                popup: Qt.createComponent("qrc:/qt/qml/Pelko/CommonPopupMenu.qml")
                IconButton {
                    id: menuButton
                    objectName: "proxiesMenu"
                    anchors.fill: parent
                    iconName: "more_vert"
                    text: L10n.more
                    onClicked: menuBox.open(view.appState.isMobileView ? { x: 0, y: 0 } : { x: 0, y: 20 },
                                            view.menuItems())
                }
            }
        }
    ]

    function locate() {
        const tabs = body.item as ProxiesTabView
        if (tabs) tabs.scrollToGroupSelected()
    }

    // Settings, and the providers while the engine reports any.
    function menuItems(): var {
        const settings = { label: L10n.settings, icon: "tune", onPressed: function () { view.openSettings() } }
        if (!view.model || !view.model.hasProviders) return [settings]
        return [settings, { label: L10n.providers, icon: "poll", onPressed: function () { view.openProviders() } }]
    }

    function _nearest(marker: string): Item {
        for (let p = view; p; p = p.parent) {
            if (p[marker] !== undefined) return p
            for (let i = 0; i < p.children.length; ++i)
                if (p.children[i][marker] !== undefined) return p.children[i]
        }
        return null
    }
    function _sheets(): Item { return view.sheetHost ? view.sheetHost : _nearest("lastSheet") }

    function openSettings() {
        const sheets = _sheets()
        if (!sheets) return null
        const content = sheets["showSheet"](Qt.createComponent("ProxiesSettingSheet.qml"), null,
                                            { isScrollControlled: true })
        if (content) content.appState = view.appState
        return content
    }
    function openProviders() {
        const sheets = _sheets()
        if (!sheets) return null
        const content = sheets["showExtend"](Qt.createComponent("ProvidersView.qml"), null, {})
        if (content) content.page = view.model
        return content
    }
    function openGroups() {
        const sheets = _sheets()
        if (!sheets) return null
        const content = sheets["showSheet"](Qt.createComponent("ProxiesGroupSheet.qml"), null, {})
        if (content) {
            content.page = view.model
            content.chooseAction = function (index) {
                const tabs = body.item as ProxiesTabView
                if (tabs) tabs.openTab(index)
            }
        }
        return content
    }

    // The layout the style names; each keeps its own scroll state.
    Loader {
        id: body
        anchors.fill: parent
        function choose() {
            if (!view.model) return
            setSource(view.isTab ? "ProxiesTabView.qml"
                                 : "ProxiesListView.qml",
                      { model: view.model, appState: view.appState })
        }
        Component.onCompleted: choose()
        Connections {
            target: view
            function onIsTabChanged() { body.choose() }
        }
        Connections {
            target: body.item as ProxiesTabView
            ignoreUnknownSignals: true
            function onGroupMenuRequested() { view.openGroups() }
        }
    }

    // The floating delay test of the open tab, over the pages.
    ProxiesDelayButton {
        id: fab
        z: 1
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        visible: view.isTab && view.model.groupNames.length > 0
        testAction: function () { view.model.testCurrentGroup() }
        Connections {
            target: view.model
            function onDelayTestFinished() { fab.finished() }
        }
    }
}
