pragma ComponentBehavior: Bound
import QtQuick
import Pelko
import Pelko.App
import QtQuick.Controls.Basic

// The list layout: every group's header, and under each unfolded one its
// nodes in rows of cards. Items sit at the offsets the page's list model
// computed, and only those in reach exist; the header of the group at the
// top stays pinned above the list until the next header pushes it away.
Item {
    id: layout
    required property ProxiesPage model
    required property AppState appState
    readonly property ProxyListModel list: model ? model.list : null
    readonly property bool empty: !list || list.groupCount === 0
    objectName: "proxiesListView"

    // Folds or unfolds a group, its header first brought into view.
    function toggle(group) {
        const target = layout.list.revealTarget(group, flick.scroll, flick.height, 0, flick.maxScroll)
        if (target !== undefined) {
            locate.stop()
            flick.contentY = target - flick.topMargin
        }
        layout.model.toggleFold(group)
        ViewContext.later(layout, function () { flick.place() })
    }
    // Scrolls to the group's selected node.
    function locateGroup(group) {
        if (locate.running && locate.group === group) return
        locate.group = group
        locate.to = layout.model.listLocateTarget(group, 0, flick.maxScroll) - flick.topMargin
        locate.restart()
    }

    NullStatus {
        objectName: "proxiesEmpty"
        anchors.fill: parent
        visible: layout.empty
        label: L10n.nullTip(L10n.proxies)
        illustration: Qt.createComponent("qrc:/qt/qml/Pelko/ProxyEmptyIllustration.qml")
    }

    Flickable {
        id: flick
        objectName: "proxiesList"
        // Where the list is, from the start of its items (the padding's top is 0).
        readonly property real scroll: contentY + topMargin
        readonly property real maxScroll: Math.max(0, contentHeight + topMargin + bottomMargin - height)
        readonly property real reach: 200
        visible: !layout.empty
        anchors.fill: parent
        topMargin: 16
        bottomMargin: 16
        leftMargin: 16
        rightMargin: 16
        contentWidth: Math.max(0, width - leftMargin - rightMargin)
        contentHeight: layout.list ? layout.list.contentHeight : 0
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: CommonScrollBar {}

        // Typed, so it is compiled: it runs in every frame of a scroll.
        function place(): void {
            headers.setViewport(flick.contentY - flick.reach, flick.height + 2 * flick.reach)
            rows.setViewport(flick.contentY - flick.reach, flick.height + 2 * flick.reach)
            // Not `scroll`: its binding may not have followed contentY yet.
            if (layout.list) layout.list.setScroll(flick.contentY + flick.topMargin)
        }
        onContentYChanged: place()
        onHeightChanged: place()
        // A fold that shortens the list leaves no room below its end.
        onContentHeightChanged: {
            const end = contentHeight + bottomMargin - height
            if (contentY > end) contentY = Math.max(-topMargin, end)
            place()
        }
        onMovementEnded: layout.model.keepListScrollPosition(scroll)
        Component.onCompleted: {
            const kept = layout.model.listScrollPosition()
            contentY = Math.min(kept, maxScroll) - topMargin
            ViewContext.later(flick, function () { flick.place() })
        }
        Component.onDestruction: layout.model.keepListScrollPosition(scroll)

        Repeater {
            model: ProxyListWindow {
                id: headers
                source: layout.list
                kind: "header"
                reuse: true
            }
            // Slots of a pool like the rows': made when the items change,
            // handed other groups while scrolling. A header plays its
            // entrance as it comes into reach, not where no one sees it.
            delegate: ProxiesListHeader {
                id: header
                required property real itemOffset
                required property real itemHeight
                required property bool inReach
                visible: itemHeight > 0
                y: itemOffset
                width: flick.contentWidth
                height: itemHeight
                page: layout.model
                enterWhenMade: inReach
                onInReachChanged: if (header.inReach) header.playEntrance()
                onGroupNameChanged: if (header.inReach) header.playEntrance()
                onFoldToggled: layout.toggle(groupName)
                onLocateRequested: layout.locateGroup(groupName)
            }
        }
        Repeater {
            model: ProxyListWindow {
                id: rows
                source: layout.list
                kind: "cards"
                reuse: true
            }
            // Slots of a pool: a row scrolled out is handed the next one
            // coming in, and an empty slot is 0 high.
            delegate: ProxiesListCardRow {
                required property real itemOffset
                required property real itemHeight
                visible: itemHeight > 0
                y: itemOffset
                width: flick.contentWidth
                height: itemHeight
                page: layout.model
                columns: layout.list ? layout.list.columns : 1
                cellHeight: itemHeight
            }
        }
    }

    NumberAnimation {
        id: locate
        property string group
        target: flick
        property: "contentY"
        duration: 300
        easing.type: Easing.BezierSpline
        easing.bezierCurve: [0.42, 0.0, 1.0, 1.0, 1, 1]
    }

    // The pinned copy of the header of the group at the top.
    Rectangle {
        objectName: "proxiesPinned"
        visible: !layout.empty && layout.list.pinnedIndex >= 0
        y: layout.list ? -layout.list.pinnedPushUp : 0
        width: layout.width
        height: (layout.list ? layout.list.headerHeight : 0) + 24
        color: Theme.scheme.surface
        ProxiesListHeader {
            x: 16
            y: 16
            width: parent.width - 32
            height: layout.list ? layout.list.headerHeight : 0
            isItem: false
            page: layout.model
            groupName: layout.list ? layout.list.pinnedName : ""
            groupType: layout.list ? layout.list.pinnedType : ""
            groupIcon: layout.list ? layout.list.pinnedIcon : ""
            selectedName: layout.list ? layout.list.pinnedSelectedName : ""
            unfolded: layout.list ? layout.list.pinnedUnfolded : false
            onFoldToggled: layout.toggle(groupName)
            onLocateRequested: layout.locateGroup(groupName)
        }
    }
}
