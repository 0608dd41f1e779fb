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

    TestCase {
        name: "CommonScaffold"
        when: windowShown
        property var searches: []
        property var reported: []
        function init() { searches = []; reported = [] }
        function searchState(auto) {
            return { onSearch: (t) => searches.push(t), autoAddSearch: auto, query: undefined }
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
