import QtQuick
import QtTest
import Pelko

Item {
    id: root
    width: 600; height: 600

    DialogHost { id: host }
    Navigator { id: nav; anchors.fill: parent; z: -1; initialItem: Item {} }
    // The narrow layout's navigator: a row's page grows out of the row. One
    // level down, so the other rows do not take it for theirs.
    Item {
        anchors.fill: parent
        z: -1
        Navigator {
            id: narrowNav
            objectName: "narrowNav"
            anchors.fill: parent
            visible: false
            containerTransitions: true
            initialItem: Item {
                ListItem { id: narrowRow; objectName: "narrowRow"; y: 120; width: 400; title: "Theme"; subtitle: "Colours" }
                ListItem { id: nextRow; objectName: "nextRow"; y: 240; width: 400; title: "Backup"; subtitle: "Files" }
            }
        }
    }
    Delegate { id: noDelegate }
    Component { id: closingPage; Rectangle { objectName: "grownPage"; property var closeContainer: null; color: "red" } }
    Component { id: rowComponent; ListItem { width: 400; dialogHost: host } }
    Component { id: hostlessRow; ListItem { width: 400 } }
    Component { id: openDelegate; OpenDelegate { page: Component { Item {} } } }
    Component { id: plainPage; Item {} }
    Component {
        id: controlPage
        Item { property var closeContainer: null; TextButton { objectName: "pageControl"; text: "Edit" } }
    }
    Component { id: switchDelegate; ListSwitchDelegate {} }
    Component { id: optionsDelegate; OptionsDelegate {} }
    Component { id: inputDelegate; InputDelegate {} }

    TestCase {
        name: "ListItem"
        when: windowShown

        function test_switchRowNeverStoresItsFlag() {
            const seen = []
            const d = createTemporaryObject(switchDelegate, root, { value: true,
                changedAction: function (v) { seen.push(v) } })
            const row = createTemporaryObject(rowComponent, root, { title: "Auto run", delegate: d })
            mouseClick(row, 20, row.height / 2)
            compare(seen, [false])
            compare(d.value, true)
            compare(findChild(row, "listItemSwitch").value, true)
            mouseClick(findChild(row, "listItemSwitch"))
            compare(seen, [false, false])
            compare(row.rightInset, 8)
        }

        function test_plainRowWithoutTapIsInert() {
            const row = createTemporaryObject(rowComponent, root, { title: "Plain" })
            compare(row.tappable, false)
            let taps = 0
            row.tapAction = function () { taps += 1 }
            mouseClick(row, 20, row.height / 2)
            compare(taps, 1)
        }

        // Dismissing the dialog still calls back, with no value.
        function test_optionsRowDismissed() {
            const seen = []
            const d = createTemporaryObject(optionsDelegate, root, { title: "Mode", options: ["a", "b"], value: "a",
                changedAction: function (v) { seen.push(v) } })
            const row = createTemporaryObject(rowComponent, root, { title: "Mode", delegate: d })
            mouseClick(row, 20, row.height / 2)
            tryCompare(host, "openCount", 1)
            tryCompare(host.lastDialog.parent.parent, "opacity", 1)
            mouseClick(root, 590, 590)
            tryCompare(seen, "length", 1)
            compare(seen[0], undefined)
        }

        // Rows given no host open their dialogs and pages in the nearest ones
        // (a tap used to throw on the null default).
        function test_rowsFindTheirHosts() {
            const seen = []
            const options = createTemporaryObject(optionsDelegate, root, { title: "Mode", options: ["a", "b"],
                value: "a", changedAction: function (v) { seen.push(v) } })
            const row = createTemporaryObject(hostlessRow, root, { title: "Mode", delegate: options })
            mouseClick(row, 20, row.height / 2)
            tryCompare(host, "openCount", 1)
            host.lastDialog.done("b")
            tryCompare(seen, "length", 1)
            compare(seen[0], "b")

            const opened = createTemporaryObject(openDelegate, root, { changedAction: function (v) { seen.push(v) } })
            const openRow = createTemporaryObject(hostlessRow, root, { y: 100, title: "Theme", delegate: opened })
            mouseClick(openRow, 20, openRow.height / 2)
            compare(nav.depth, 2)
            nav.popWith("dark")
            compare(seen, ["b", "dark"])
        }

        // A row is one Tab stop; Space and Enter act as a tap.
        function test_keyboardTapsTheRow_data() {
            return [ { tag: "space", key: Qt.Key_Space }, { tag: "return", key: Qt.Key_Return } ]
        }
        function test_keyboardTapsTheRow(data) {
            const seen = []
            const d = createTemporaryObject(switchDelegate, root, { value: true,
                changedAction: function (v) { seen.push(v) } })
            const row = createTemporaryObject(rowComponent, root, { title: "Auto run", delegate: d })
            const area = findChild(row, "listItemArea")
            verify(area.activeFocusOnTab)
            verify(!findChild(row, "listItemSwitch").activeFocusOnTab)
            area.forceActiveFocus(Qt.TabFocusReason)
            keyClick(data.key)
            compare(seen, [false])
            // The row reports; its checked state keeps following the delegate.
            compare(area.checked, true)
            d.value = false
            compare(area.checked, false)
        }

        function test_inputRowHandsTheText() {
            const seen = []
            const d = createTemporaryObject(inputDelegate, root, { title: "File", value: "backup.zip",
                changedAction: function (v) { seen.push(v) } })
            const row = createTemporaryObject(rowComponent, root, { title: "File", delegate: d })
            mouseClick(row, 20, row.height / 2)
            tryCompare(host, "openCount", 1)
            const submit = findChild(host.lastDialog, "submitButton")
            verify(submit)
            mouseClick(submit)
            tryCompare(seen, "length", 1)
            compare(seen[0], "backup.zip")
        }

        // In the narrow layout the page grows out of the row: the row is the
        // closed face of a container route, hidden in its place while the page
        // is open, back when the page closes (with the page's value).
        function test_narrowLayoutOpensThePageOutOfTheRow() {
            narrowNav.visible = true
            const seen = []
            const opened = createTemporaryObject(openDelegate, root, { page: closingPage,
                changedAction: function (v) { seen.push(v) } })
            narrowRow.delegate = opened
            mouseClick(narrowRow, 20, narrowRow.height / 2)
            compare(narrowNav.depth, 2)
            const route = narrowNav.currentItem
            compare(route.objectName, "containerRoute")
            // It starts at the row's rectangle and ends filling the navigator.
            compare(route.beginRect.y, 120)
            compare(route.beginRect.height, narrowRow.height)
            tryCompare(route.transition, "status", ContainerTransition.Completed)
            const surface = findChild(route, "containerSurface")
            compare(surface.height, narrowNav.height)
            compare(narrowRow.opacity, 0)
            const page = findChild(route, "grownPage")
            verify(page !== null)

            page.closeContainer("dark")
            tryCompare(narrowNav, "depth", 1)
            compare(seen, ["dark"])
            compare(narrowRow.opacity, 1)

            // Back from the open page closes it the same way, with no value.
            mouseClick(narrowRow, 20, narrowRow.height / 2)
            compare(narrowNav.depth, 2)
            tryCompare(narrowNav.currentItem.transition, "status", ContainerTransition.Completed)
            narrowNav.back()
            tryCompare(narrowNav, "depth", 1)
            compare(seen, ["dark", undefined])
            narrowRow.delegate = noDelegate
            narrowNav.visible = false
        }

        // A row tapped while another row's page still shrinks back opens its
        // own page on top; the closing one is gone, not the new one.
        function test_aRowTappedWhileAnotherPageClosesOpensItsOwn() {
            narrowNav.visible = true
            const first = createTemporaryObject(openDelegate, root, { page: closingPage })
            const second = createTemporaryObject(openDelegate, root, { page: plainPage })
            narrowRow.delegate = first
            nextRow.delegate = second
            mouseClick(narrowRow, 20, narrowRow.height / 2)
            tryCompare(narrowNav.currentItem.transition, "status", ContainerTransition.Completed)
            narrowNav.back()
            verify(narrowNav.currentItem.popping)
            mouseClick(nextRow, 20, nextRow.height / 2)
            compare(narrowNav.depth, 2)
            const route = narrowNav.currentItem
            compare(route.objectName, "containerRoute")
            compare(route.beginRect.y, 240)
            tryCompare(route.transition, "status", ContainerTransition.Completed)
            compare(narrowNav.depth, 2)
            compare(narrowRow.opacity, 1)
            compare(nextRow.opacity, 0)
            narrowNav.back()
            tryCompare(narrowNav, "depth", 1)
            tryCompare(nextRow, "opacity", 1)
            narrowRow.delegate = noDelegate
            nextRow.delegate = noDelegate
            narrowNav.visible = false
        }

        // A page closed from the keyboard gives the keyboard back to its row as
        // the close begins, not once the page has shrunk away: a key pressed at
        // once, or on a row the user moved to meanwhile, reaches the row.
        function test_theKeyboardIsOnTheListFromTheStartOfAClose() {
            narrowNav.visible = true
            narrowRow.delegate = createTemporaryObject(openDelegate, root, { page: controlPage })
            nextRow.delegate = createTemporaryObject(openDelegate, root, { page: plainPage })
            const area = (row) => findChild(row, "listItemArea")
            area(narrowRow).forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            compare(narrowNav.depth, 2)
            const closing = narrowNav.currentItem
            tryCompare(closing.transition, "status", ContainerTransition.Completed)
            tryVerify(() => findChild(closing, "pageControl").activeFocus, 2000, "the page has the keyboard")

            keyClick(Qt.Key_Escape)
            verify(closing.popping)
            verify(area(narrowRow).activeFocus, "the row has the keyboard as its page begins to close")
            verify(area(narrowRow).visualFocus)
            // Another row, taken while the page still shrinks back, keeps it.
            area(nextRow).forceActiveFocus(Qt.TabFocusReason)
            tryCompare(narrowNav, "depth", 1)
            verify(area(nextRow).activeFocus, "the row the user moved to keeps the keyboard")
            keyClick(Qt.Key_Space)
            compare(narrowNav.depth, 2)
            compare(narrowNav.currentItem.beginRect.y, 240)
            tryCompare(narrowNav.currentItem.transition, "status", ContainerTransition.Completed)
            narrowNav.back()
            tryCompare(narrowNav, "depth", 1)
            narrowRow.delegate = noDelegate
            nextRow.delegate = noDelegate
            narrowNav.visible = false
        }

        // Elsewhere an open row pushes its page as it is, no container.
        function test_wideLayoutPushesThePage() {
            const opened = createTemporaryObject(openDelegate, root, { page: closingPage })
            const row = createTemporaryObject(hostlessRow, root, { y: 100, title: "Theme", delegate: opened })
            mouseClick(row, 20, row.height / 2)
            compare(nav.depth, 2)
            compare(nav.currentItem.objectName, "grownPage")
            nav.popWith(undefined)
            compare(nav.depth, 1)
        }
    }
}
