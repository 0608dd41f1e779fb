import QtQuick
import QtTest
import Pelko

Item {
    id: root
    width: 600; height: 600

    Component {
        id: scaffoldComponent
        CommonScaffold {
            anchors.fill: parent
            title: "Logs"
        }
    }
    Component {
        id: fab
        CommonFloatingActionButton { iconName: "add"; label: "Add" }
    }
    Component {
        id: listScaffold
        CommonScaffold {
            id: s
            anchors.fill: parent
            title: "List"
            floatingActionButton: fab
            scrollTarget: list
            ListView {
                id: list
                objectName: "list"
                anchors.fill: parent
                model: 200
                delegate: Text { text: "row " + index; height: 40 }
            }
        }
    }

    Component {
        id: actionsComponent
        GenActions {
            Item { width: 40; height: 40 }
            Item { width: 30; height: 40 }
            Item { width: 20; height: 40; visible: false }
        }
    }
    Component { id: emptyActions; GenActions {} }
    Component {
        id: scaffoldWithRow
        CommonScaffold {
            anchors.fill: parent
            title: "Logs"
            property alias row: deepRow
            Item { Item { id: deepRow } }
        }
    }
    Component {
        id: listViewComponent
        GenerateListView {
            width: 300; height: 200
            Rectangle { width: 300; height: 150 }
            Rectangle { width: 300; height: 150 }
        }
    }
    Navigator { id: nav; anchors.fill: parent; z: -1 }
    Component { id: plainPage; Item {} }
    Component { id: scaffoldPage; CommonScaffold { title: "Bypass" } }
    Component {
        id: guardedPage
        CommonPopScope {
            property var answer: true
            popAction: function () { return answer }
        }
    }

    TestCase {
        name: "ScaffoldParts"
        when: windowShown

        function test_genActionsSpacing() {
            const a = createTemporaryObject(actionsComponent, root)
            compare(a.width, 40 + 4 + 30 + 8)
            a.space = 8
            tryCompare(a, "width", 40 + 8 + 30 + 8)
            compare(createTemporaryObject(emptyActions, root).width, 8)
        }

        // Rows reach their page frame to add a keyword; outside one there is none.
        function test_rowsFindTheirScaffold() {
            const s = createTemporaryObject(scaffoldWithRow, root)
            const found = ViewContext.commonScaffoldState(s.row)
            compare(found, s)
            found.addKeyword("tcp")
            compare(s.keywords, ["tcp"])
            compare(ViewContext.commonScaffoldState(root), null)
        }

        function test_listViewKeepsRoomBelowTheLastRow() {
            const l = createTemporaryObject(listViewComponent, root)
            compare(l.count, 2)
            compare(l.bottomMargin, 16)
            l.contentY = 1000
            l.returnToBounds()
            tryCompare(l, "contentY", 300 + 16 - 200)
        }

        // Leaving is decided by the pop action, possibly later; the page never goes on
        // its own and stays when the answer is false.
        function test_popScopeAsksBeforeLeaving_data() {
            return [ { tag: "yes", answer: true, left: true },
                     { tag: "no", answer: false, left: false },
                     { tag: "yes later", answer: "promise-yes", left: true },
                     { tag: "no later", answer: "promise-no", left: false } ]
        }
        function test_popScopeAsksBeforeLeaving(data) {
            nav.clear()
            nav.push(plainPage)
            let closed = 0
            const page = nav.open(guardedPage, {}, function () { closed += 1 })
            page.answer = data.answer === "promise-yes" ? Promise.resolve(true)
                        : data.answer === "promise-no" ? Promise.resolve(false) : data.answer
            compare(nav.back(), false)
            compare(nav.depth, 2)
            // The answer comes later (a promise settles after this call).
            tryCompare(page, "asking", false)
            compare(nav.depth, data.left ? 1 : 2)
            compare(closed, data.left ? 1 : 0)
            nav.clear()
        }
    }

    TestCase {
        name: "CommonScaffold"
        when: windowShown
        property var searches: []
        property var reported: []
        function init() { searches = []; reported = [] }
        function searchState(auto) {
            return { onSearch: (t) => searches.push(t), autoAddSearch: auto, query: undefined }
        }

        // A pushed page offers a back button (a mouse user had no way back);
        // the first page of a navigator does not.
        function test_pushedPageGoesBack() {
            nav.clear()
            const first = nav.push(scaffoldPage)
            const page = nav.open(scaffoldPage, {}, function () {})
            tryCompare(nav, "busy", false)
            tryVerify(() => findChild(page, "backButton").visible)
            verify(!findChild(first, "backButton").visible)
            compare(findChild(page, "backButton").Accessible.name, L10n.back)
            mouseClick(findChild(page, "backButton"))
            tryCompare(nav, "depth", 1)
            nav.clear()
        }

        function test_searchButtonEntersAndBackLeaves() {
            const s = createTemporaryObject(scaffoldComponent, root, { searchState: searchState(true) })
            const button = findChild(s, "searchButton")
            verify(button.visible)
            mouseClick(button)
            verify(s.isSearching)
            tryCompare(BackBlock, "isBlocked", true)
            // A window close or back hotkey in search mode leaves search mode.
            verify(BackBlock.handleBack())
            verify(!s.isSearching)
            compare(searches, [""])
            compare(BackBlock.isBlocked, false)
            compare(BackBlock.handleBack(), false)
        }

        function test_closeClearsThenLeaves() {
            const s = createTemporaryObject(scaffoldComponent, root, { searchState: searchState(true) })
            s.enterSearching()
            const field = findChild(s, "searchField")
            field.forceActiveFocus()
            keyClick("a")
            compare(searches, ["a"])
            mouseClick(findChild(s, "searchClose"))
            verify(s.isSearching)
            compare(searches, ["a", ""])
            mouseClick(findChild(s, "searchClose"))
            verify(!s.isSearching)
            compare(searches, ["a", ""])
        }

        function test_noSearchButton_data() {
            return [ { tag: "autoAddSearch false", state: searchState(false) }, { tag: "no search state", state: null } ]
        }
        function test_noSearchButton(data) {
            const s = createTemporaryObject(scaffoldComponent, root, { searchState: data.state })
            verify(!findChild(s, "searchButton").visible)
        }

        function test_exitOutsideSearchDoesNothing() {
            const s = createTemporaryObject(scaffoldComponent, root, { searchState: searchState(true) })
            s.handleExitSearching()
            compare(searches, [])
            verify(s.tryPop())
        }

        function test_popGuardLeavesSearchFirst() {
            const s = createTemporaryObject(scaffoldComponent, root, { searchState: searchState(true) })
            s.enterSearching()
            verify(!s.tryPop())
            verify(!s.isSearching)
            verify(s.tryPop())
        }

        function test_keywordChips() {
            const s = createTemporaryObject(scaffoldComponent, root, {
                keywordsUpdate: function (list) { reported.push(list) } })
            // Reported after the frame; the same list may come again.
            tryVerify(() => reported.length >= 1 && reported[0].length === 0)
            s.addKeyword("tcp")
            s.addKeyword("udp")
            s.addKeyword("tcp")
            compare(s.keywords, ["tcp", "udp"])
            tryVerify(() => reported.length > 0 && reported[reported.length - 1].length === 2)
            const area = findChild(s, "keywordArea")
            verify(area.visible)
            s.removeKeyword("tcp")
            compare(s.keywords, ["udp"])
            s.removeKeyword("udp")
            verify(!area.visible)
            tryVerify(() => reported[reported.length - 1].length === 0)
        }

        function test_loadingBar() {
            const s = createTemporaryObject(scaffoldComponent, root, { isLoading: true })
            verify(findChild(s, "loadingBar").visible)
            s.isLoading = false
            verify(!findChild(s, "loadingBar").visible)
        }

        function test_fabCollapsesOnScroll() {
            const s = createTemporaryObject(listScaffold, root)
            const list = findChild(s, "list")
            const button = findChild(s, "fabSlot").item
            compare(button.isExtended, true)
            mouseDrag(list, 100, 400, 0, -200)
            tryCompare(button, "isExtended", false)
            mouseDrag(list, 100, 100, 0, 150)
            tryCompare(button, "isExtended", true)
        }
    }
}
