pragma ComponentBehavior: Bound
import QtQuick
import Pelko
import Pelko.App
import QtQuick.Controls.Basic

// One tab: the group's nodes as a grid of cards, every cell exactly the
// page's cell height, 8 apart. It comes back at the scroll position it had,
// and locate scrolls it to the row of the group's selected node.
GridView {
    id: grid
    required property ProxiesPage page
    required property AppState appState
    required property string groupName
    readonly property var info: page.group(groupName)
    readonly property real maxScroll: Math.max(0, contentHeight + topMargin + bottomMargin - height)
    objectName: "proxyGroup_" + groupName
    clip: true
    topMargin: 16
    bottomMargin: 88
    leftMargin: 16
    rightMargin: 8
    cellWidth: Math.floor((width - leftMargin - rightMargin) / Math.max(1, page.columns))
    cellHeight: page.cellHeight + 8
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: CommonScrollBar {}
    model: ProxyRowsModel {
        appState: grid.appState
        groupName: grid.groupName
        query: grid.page.query
    }
    delegate: Item {
        id: cell
        required property string name
        required property string type
        required property string desc
        required property bool selected
        required property var delay
        readonly property string groupType: grid.info.type ?? ""
        readonly property bool delayKnown: delay !== undefined && delay !== null
        readonly property real delayMs: delayKnown ? delay : 0
        width: grid.cellWidth
        height: grid.cellHeight
        ProxyCard {
            x: 0
            width: cell.width - 8
            height: grid.page.cellHeight
            page: grid.page
            groupName: grid.groupName
            view: ProxyCardView {
                present: true
                name: cell.name
                type: cell.type
                desc: cell.desc
                selected: cell.selected
                // The version is read only so the mark follows a new stored choice.
                pinned: (cell.groupType === "URLTest" || cell.groupType === "Fallback")
                        && grid.page.storedChoicesVersion >= 0 && grid.page.isStoredChoice(grid.groupName, cell.name)
                delayLook: grid.page.delayLook(cell.delayKnown, cell.delayMs)
                delayText: grid.page.delayText(cell.delayKnown, cell.delayMs)
                delayColour: grid.page.delayColour(cell.delayKnown, cell.delayMs)
                delayTapTests: grid.page.delayTapTests(cell.delayKnown, cell.delayMs)
            }
        }
    }

    // The grid's offset 0 is its top margin scrolled into view.
    function scrollToSelected() {
        if (grid.maxScroll <= 0) return
        const target = grid.page.locateTarget(grid.groupName, grid.maxScroll)
        if (target < 0) return
        locate.to = target - grid.topMargin
        locate.restart()
    }
    NumberAnimation {
        id: locate
        target: grid
        property: "contentY"
        duration: 300
        easing.type: Easing.InCubic
    }
    Component.onCompleted: {
        const kept = page.scrollPosition(groupName)
        if (kept > 0) ViewContext.later(grid, function () { grid.contentY = Math.min(kept, grid.maxScroll) - grid.topMargin })
    }
    onMovementEnded: page.keepScrollPosition(groupName, contentY + topMargin)
    Component.onDestruction: page.keepScrollPosition(groupName, contentY + topMargin)
}
