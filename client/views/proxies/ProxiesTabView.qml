pragma ComponentBehavior: Bound
import QtQuick
import Pelko
import Pelko.App

// The tab layout: one tab per group, each tab a grid of the group's cards.
// The open tab is the profile's current group.
Item {
    id: layout
    required property ProxiesPage model
    required property AppState appState
    readonly property var groupNames: model ? model.groupNames : []
    // The bar is wider than its room: the group menu button shows at its end.
    readonly property bool overflow: tabs.contentWidth + 32 > tabs.width
    objectName: "proxiesTabView"
    signal groupMenuRequested()

    // Scrolls the open tab to its group's selected node.
    function scrollToGroupSelected() {
        const shown = pages.currentItem as ProxyGroupView
        if (shown) shown.scrollToSelected()
    }
    // Opens the tab at `index`, as a tap on it does.
    function openTab(index) {
        if (index >= 0 && index < layout.groupNames.length) pages.currentIndex = index
    }

    NullStatus {
        objectName: "proxiesEmpty"
        anchors.fill: parent
        visible: layout.groupNames.length === 0
        label: L10n.nullTip(L10n.proxies)
        illustration: Qt.createComponent("qrc:/qt/qml/Pelko/ProxyEmptyIllustration.qml")
    }

    // The tab bar: one tab per group, its row scrolled so the open tab shows.
    ListView {
        id: tabs
        objectName: "proxiesTabs"
        visible: layout.groupNames.length > 0
        anchors.left: parent.left
        anchors.right: parent.right
        height: 48
        orientation: ListView.Horizontal
        clip: true
        leftMargin: 16
        rightMargin: layout.overflow ? 32 : 16
        boundsBehavior: Flickable.StopAtBounds
        model: layout.groupNames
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

    // At the bar's end while it overflows: every group in a sheet.
    Item {
        objectName: "proxiesGroupMenuBox"
        visible: layout.overflow && tabs.visible
        anchors.right: parent.right
        width: 56
        height: tabs.height
        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop {
                    position: 0
                    color: Qt.rgba(Theme.scheme.surface.r, Theme.scheme.surface.g, Theme.scheme.surface.b, 0.1)
                }
                GradientStop { position: 0.1; color: Theme.scheme.surface }
            }
        }
        IconButton {
            objectName: "proxiesGroupMenu"
            anchors.centerIn: parent
            iconName: layout.appState.isMobileView ? "expand_more" : "chevron_right"
            text: L10n.proxyGroup
            onClicked: layout.groupMenuRequested()
        }
    }

    // The tab pages, switched by swiping or by the tab bar.
    ListView {
        id: pages
        objectName: "proxiesPages"
        visible: layout.groupNames.length > 0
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
        model: layout.groupNames
        delegate: ProxyGroupView {
            required property string modelData
            width: pages.width
            height: pages.height
            page: layout.model
            appState: layout.appState
            groupName: modelData
        }
        // A new bar opens at the current group's tab; the change is written
        // after the frame the tab shows in.
        onModelChanged: {
            positionViewAtIndex(layout.model ? layout.model.initialIndex : 0, ListView.Beginning)
            currentIndex = layout.model ? layout.model.initialIndex : 0
            pages.report(currentIndex)
        }
        onCurrentIndexChanged: pages.report(currentIndex)
        // Right to left the pages start at a negative offset known only once the width is.
        onWidthChanged: positionViewAtIndex(currentIndex, ListView.Beginning)
        function report(index) {
            ViewContext.later(pages, function () { if (layout.model) layout.model.tabChanged(index) })
        }
    }
}
