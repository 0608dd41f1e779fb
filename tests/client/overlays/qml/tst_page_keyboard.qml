import QtQuick
import QtTest
import Pelko

// A pushed page hands the keyboard back when it goes: to the control that
// opened it while that control still shows on the page below, else to that
// page's first control; never to the page stack itself, where no control
// has it and Tab starts from nowhere.
Item {
    id: root
    width: 800; height: 600

    Navigator {
        id: nav
        anchors.fill: parent
        initialItem: Column {
            property alias opener: openerButton
            TextButton { objectName: "first"; text: "First" }
            TextButton { id: openerButton; objectName: "opener"; text: "Open" }
        }
    }
    Component {
        id: pushed
        Column {
            TextButton { objectName: "inside"; text: "Inside" }
        }
    }

    TestCase {
        name: "PageKeyboard"
        when: windowShown

        function opener() { return nav.get(0).opener }
        function openFromOpener() {
            opener().visible = true
            opener().forceActiveFocus(Qt.TabFocusReason)
            const page = nav.open(pushed, {})
            tryVerify(() => findChild(page, "inside").activeFocus, 2000, "the page takes the keyboard")
            return page
        }
        function cleanup() {
            while (nav.depth > 1) nav.popWith(undefined)
            opener().visible = true
        }

        // A page opened from the keyboard shows where the keyboard went;
        // opened by the pointer, it puts no ring on its first control.
        function test_thePagesFirstControlShowsItsRingOnlyWhenOpenedFromTheKeyboard_data() {
            return [{ tag: "Return", reason: Qt.TabFocusReason, ring: true },
                    { tag: "a click", reason: Qt.MouseFocusReason, ring: false }]
        }
        function test_thePagesFirstControlShowsItsRingOnlyWhenOpenedFromTheKeyboard(data) {
            // From elsewhere: a control that has the keyboard keeps the reason it got it by.
            findChild(nav.get(0), "first").forceActiveFocus()
            opener().forceActiveFocus(data.reason)
            const page = nav.open(pushed, {})
            const inside = findChild(page, "inside")
            tryVerify(() => inside.activeFocus, 2000, "the page takes the keyboard")
            compare(inside.visualFocus, data.ring)
        }

        function test_escapeGivesTheKeyboardBackToTheOpener() {
            openFromOpener()
            keyClick(Qt.Key_Escape)
            tryCompare(nav, "depth", 1)
            tryVerify(() => opener().activeFocus, 2000, "back on the control that opened the page")
            verify(opener().visualFocus, "with its ring: the page was left from the keyboard")
        }

        function test_aPageLeftByItsResultAlsoGivesItBack() {
            openFromOpener()
            nav.popWith("done")
            tryVerify(() => opener().activeFocus, 2000)
        }

        function test_anOpenerNoLongerShownLeavesItToThePagesFirstControl() {
            openFromOpener()
            opener().visible = false
            keyClick(Qt.Key_Escape)
            tryCompare(nav, "depth", 1)
            tryVerify(() => findChild(nav.get(0), "first").activeFocus, 2000)
        }
    }
}
