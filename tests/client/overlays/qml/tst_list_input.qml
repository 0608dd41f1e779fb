import QtQuick
import QtTest
import Pelko

Item {
    id: root
    width: 760; height: 760

    property var returned: "unset"
    property int calls: 0

    Navigator { id: nav; anchors.fill: parent; initialItem: Item {} }
    DialogHost { id: dialogs }
    Component { id: pageComponent; ListInputPage {} }

    TestCase {
        name: "ListInputPage"
        when: windowShown
        // The named button, once its row has placed it (a button that was
        // hidden gets its place at the row's next polish).
        function placed(name) {
            const b = findChild(page, name)
            waitForItemPolished(b.parent)
            return b
        }
        property Item page: null

        function init() {
            // Whatever the page does, it does without a warning (a lifted
            // row once dropped the focus policy of the card holding focus).
            failOnWarning(/.*/)
            root.returned = "unset"; root.calls = 0
            page = nav.open(pageComponent, { title: "Bypass", items: ["a.com", "b.com", "c.com"],
                                             navigator: nav, dialogHost: dialogs },
                            function (r) { root.returned = r; root.calls += 1 })
            tryCompare(nav, "busy", false)
        }
        function cleanup() {
            if (dialogs.openCount > 0) dialogs.lastDialog.done(undefined)
            tryCompare(dialogs, "openCount", 0)
            while (nav.depth > 1) nav.popWith(undefined)
        }
        function visibleButton(name) { const b = findChild(page, name); return b !== null && b.visible }
        function submit(text) {
            tryVerify(function () { return dialogs.openCount === 1 })
            const d = dialogs.lastDialog
            findChild(d, "addField").text = text
            d.submit()
            return d
        }

        function test_addingAnExistingTextIsRefused() {
            page.handleAddOrEdit(undefined)
            const d = submit("b.com")
            compare(d.errorText, "Current Value already exists")
            compare(dialogs.openCount, 1)
            findChild(d, "addField").text = "d.com"
            d.submit()
            tryCompare(dialogs, "openCount", 0)
            compare(page.model.items, ["a.com", "b.com", "c.com", "d.com"])
        }

        function test_editRules_data() {
            return [ { tag: "saved unchanged", entry: "b.com", text: "b.com", closes: true, items: ["a.com", "b.com", "c.com"] },
                     { tag: "onto another entry", entry: "b.com", text: "c.com", closes: false, items: ["a.com", "b.com", "c.com"] },
                     { tag: "renamed in place", entry: "b.com", text: "x.com", closes: true, items: ["a.com", "x.com", "c.com"] } ]
        }
        function test_editRules(data) {
            mouseClick(findChild(page, "entry_" + data.entry))
            const d = submit(data.text)
            if (data.closes) tryCompare(dialogs, "openCount", 0)
            else compare(dialogs.openCount, 1)  // a refused submit never closes
            compare(page.model.items, data.items)
        }

        function test_actionsFollowTheState() {
            verify(visibleButton("addButton"))
            verify(!visibleButton("resetButton"))
            verify(!visibleButton("deleteButton"))
            mouseClick(findChild(findChild(page, "entry_a.com"), "selectedInputCheck"))
            verify(visibleButton("deleteButton"))
            verify(visibleButton("selectAllButton"))
            verify(!visibleButton("resetButton"))
            // While selecting, a tap on a row toggles it instead of editing.
            mouseClick(findChild(page, "entry_b.com"))
            compare(page.model.selectedCount, 2)
            compare(dialogs.openCount, 0)
        }

        function test_deleteAllShowsEmptyStateThenResetRestores() {
            page.model.selectAll()
            mouseClick(placed("deleteButton"))
            compare(page.model.count, 0)
            verify(findChild(page, "emptyState").visible)
            compare(findChild(page, "nullStatusLabel").text, "No data")
            verify(visibleButton("resetButton"))
            mouseClick(placed("resetButton"))
            tryVerify(function () { return dialogs.openCount === 1 })
            mouseClick(findChild(dialogs.lastDialog, "confirmButton"))
            tryCompare(page.model, "count", 3)
            verify(!visibleButton("resetButton"))
        }

        function test_resetCancelledChangesNothing() {
            page.model.selectAll()
            page.model.deleteSelected()
            page.handleReset()
            tryVerify(function () { return dialogs.openCount === 1 })
            mouseClick(findChild(dialogs.lastDialog, "cancelButton"))
            tryCompare(dialogs, "openCount", 0)
            compare(page.model.count, 0)
        }

        function test_selectAllWithEverythingSelectedClears() {
            page.model.toggleSelected("a.com")
            mouseClick(placed("selectAllButton"))
            compare(page.model.selectedCount, 3)
            mouseClick(findChild(page, "selectAllButton"))
            compare(page.model.selectedCount, 0)
        }

        // Where a row stands on the page, as drawn.
        function drawnY(name) { return findChild(page, name).mapToItem(page, 0, 0).y }

        // The rows a dragged row passes move up into the gap it left, and stay
        // where they were until it passes them.
        function test_dragFirstOntoLast() {
            const first = findChild(page, "entry_a.com")
            const rowHeight = first.height
            const aAt = drawnY("entry_a.com"), bAt = drawnY("entry_b.com"), cAt = drawnY("entry_c.com")
            // Pointer positions on the page, which stays put while the row moves.
            const at = first.mapToItem(page, 50, 28)
            mousePress(page, at.x, at.y)
            tryCompare(page, "draggedIndex", 0)  // a long press lifts the row
            compare(drawnY("entry_b.com"), bAt)
            for (let dy = 10; dy <= 70; dy += 10) mouseMove(page, at.x, at.y + dy)
            // Past b's middle: b stands in a's place, c stays.
            tryVerify(function () { return Math.abs(drawnY("entry_b.com") - (bAt - rowHeight)) < 0.5 })
            compare(drawnY("entry_c.com"), cAt)
            for (let dy = 80; dy <= 150; dy += 10) mouseMove(page, at.x, at.y + dy)
            tryVerify(function () { return Math.abs(drawnY("entry_c.com") - (cAt - rowHeight)) < 0.5 })
            mouseRelease(page, at.x, at.y + 150)
            tryCompare(page.model, "items", ["b.com", "c.com", "a.com"])
            // In their new order, where the drag showed them, nothing left
            // standing aside.
            tryVerify(function () {
                return drawnY("entry_b.com") === aAt && drawnY("entry_c.com") === bAt && drawnY("entry_a.com") === cAt
            })
            verify(visibleButton("resetButton"))
            page.model.reorder(2, 0)
            verify(!visibleButton("resetButton"))
        }

        // The page's own back button, for the mouse: it hands the list back too.
        function test_backButton() {
            page.model.addOrEdit("", "z.com", true)
            mouseClick(findChild(page, "backButton"))
            tryCompare(root, "calls", 1)
            compare(root.returned, ["a.com", "b.com", "c.com", "z.com"])
        }

        // Given no navigator or dialog host, the page uses the nearest ones.
        function test_hostlessPage() {
            while (nav.depth > 1) nav.popWith(undefined)
            root.calls = 0
            const bare = nav.open(pageComponent, { title: "Bypass", items: ["a.com"] },
                                  function (r) { root.returned = r; root.calls += 1 })
            tryCompare(nav, "busy", false)
            bare.handleAddOrEdit(undefined)
            submit("b.com")
            tryCompare(dialogs, "openCount", 0)
            verify(!nav.back())
            tryCompare(root, "calls", 1)
            compare(root.returned, ["a.com", "b.com"])
        }

        function test_backClearsSelectionThenHandsBackTheList() {
            page.model.toggleSelected("a.com")
            page.model.toggleSelected("b.com")
            verify(!nav.back())
            compare(nav.depth, 2)
            compare(page.model.selectedCount, 0)
            page.model.addOrEdit("", "z.com", true)
            verify(!nav.back())
            tryCompare(root, "calls", 1)
            compare(root.returned, ["a.com", "b.com", "c.com", "z.com"])
            compare(nav.depth, 1)
        }
    }
}
