pragma ComponentBehavior: Bound
import QtQuick
import Pelko
import Pelko.App

// The proxy groups of the current profile and their nodes, one tab per
// group. The open tab is the profile's current group; the locate button
// scrolls it to its selected node and the floating button tests its nodes.
CommonScaffold {
    id: view
    required property AppState appState
    required property HomeServices home
    required property string page
    required property string label
    readonly property ProxiesPage model: home ? home.createProxiesPage() : null
    readonly property var groupNames: model ? model.groupNames : []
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

    actions: [
        IconButton {
            objectName: "proxiesLocate"
            visible: view.model !== null && view.model.isTab
            iconName: "adjust"
            text: L10n.proxies
            onClicked: view.locate()
        }
    ]

    function locate() {
        const shown = pages.currentItem as ProxyGroupView
        if (shown) shown.scrollToSelected()
    }

    NullStatus {
        objectName: "proxiesEmpty"
        anchors.fill: parent
        visible: view.groupNames.length === 0
        label: L10n.nullTip(L10n.proxies)
        illustration: Component { ProxyEmptyIllustration {} }
    }

    // The tab bar: one tab per group, its row scrolled so the open tab shows.
    ListView {
        id: tabs
        objectName: "proxiesTabs"
        visible: view.groupNames.length > 0
        anchors.left: parent.left
        anchors.right: parent.right
        height: 48
        orientation: ListView.Horizontal
        clip: true
        leftMargin: 16
        rightMargin: 16
        boundsBehavior: Flickable.StopAtBounds
        model: view.groupNames
        // The bar follows the pages (a tab scrolls into view when it opens).
        Connections {
            target: pages
            function onCurrentIndexChanged() { tabs.positionViewAtIndex(pages.currentIndex, ListView.Contain) }
        }
        delegate: Item {
            id: tab
            required property string modelData
            required property int index
            readonly property bool open: index === pages.currentIndex
            objectName: "proxiesTab_" + modelData
            width: tabText.implicitWidth + 32
            height: tabs.height
            Accessible.role: Accessible.PageTab
            Accessible.name: modelData
            Accessible.ignored: !visible
            Text {
                id: tabText
                anchors.centerIn: parent
                text: tab.modelData
                textFormat: Text.PlainText
                font: Theme.titleSmall
                color: tab.open ? Theme.scheme.primary : Theme.scheme.onSurfaceVariant
            }
            Rectangle {
                visible: tab.open
                anchors.bottom: parent.bottom
                anchors.horizontalCenter: parent.horizontalCenter
                width: tabText.implicitWidth
                height: 3
                radius: 1.5
                color: Theme.scheme.primary
            }
            TapHandler { onTapped: pages.currentIndex = tab.index }
        }
    }

    // The floating delay test of the open tab, over the pages.
    ProxiesDelayButton {
        id: fab
        z: 1
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        visible: view.model !== null && view.model.isTab && view.groupNames.length > 0
        testAction: function () { view.model.testCurrentGroup() }
        Connections {
            target: view.model
            function onDelayTestFinished() { fab.finished() }
        }
    }

    // The tab pages, switched by swiping or by the tab bar.
    ListView {
        id: pages
        objectName: "proxiesPages"
        visible: view.groupNames.length > 0
        anchors.top: tabs.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        orientation: ListView.Horizontal
        snapMode: ListView.SnapOneItem
        highlightRangeMode: ListView.StrictlyEnforceRange
        highlightMoveDuration: 250
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        cacheBuffer: 0
        model: view.groupNames
        delegate: ProxyGroupView {
            required property string modelData
            width: pages.width
            height: pages.height
            page: view.model
            appState: view.appState
            groupName: modelData
        }
        // A new bar opens at the current group's tab; the change is written
        // after the frame the tab shows in.
        onModelChanged: {
            positionViewAtIndex(view.model ? view.model.initialIndex : 0, ListView.Beginning)
            currentIndex = view.model ? view.model.initialIndex : 0
            pages.report(currentIndex)
        }
        onCurrentIndexChanged: pages.report(currentIndex)
        // Right to left the pages start at a negative offset known only once the width is.
        onWidthChanged: positionViewAtIndex(currentIndex, ListView.Beginning)
        function report(index) {
            ViewContext.later(pages, function () { if (view.model) view.model.tabChanged(index) })
        }
    }
}
