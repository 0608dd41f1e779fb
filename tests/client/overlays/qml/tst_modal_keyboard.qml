import QtQuick
import QtTest
import Pelko

// Dialogs and sheets own the keyboard while they are open: the focus goes to
// their first control, Tab and Backtab go round their controls, Escape
// dismisses them (unless a dialog asked not to be dismissed), no key reaches
// the page behind the barrier, and the focus comes back where it was.
Item {
    id: root
    width: 1000; height: 800

    // The page behind: a button that counts what reaches it.
    property int pagePresses: 0
    property int pageKeys: 0
    FocusScope {
        id: page
        anchors.fill: parent
        Keys.onPressed: root.pageKeys += 1
        TextButton {
            id: behind
            objectName: "behind"
            text: "Behind"
            onClicked: root.pagePresses += 1
        }
        TextButton { id: behindToo; y: 50; text: "Also behind" }
    }
    Navigator { id: nav; anchors.fill: parent; initialItem: Item {} }
    DialogHost { id: dialogs }
    SheetHost { id: sheets; navigator: nav }

    // Two buttons, the second one closes with a value.
    component TwoButtons: Rectangle {
        id: box
        property string sheetType
        signal done(var result)
        implicitWidth: 300
        implicitHeight: 120
        color: "white"
        Row {
            TextButton { objectName: "first"; text: "First" }
            TextButton { objectName: "second"; text: "Second"; onClicked: box.done("second") }
        }
    }
    Component { id: twoButtons; TwoButtons {} }

    TestCase {
        name: "ModalKeyboard"
        when: windowShown
        property var result: "unset"
        property int calls: 0
        function record(r) { result = r; calls += 1 }
        function init() {
            result = "unset"; calls = 0
            root.pagePresses = 0; root.pageKeys = 0
            root.width = 1000
            behind.forceActiveFocus()
            verify(behind.activeFocus)
        }
        function cleanup() {
            if (sheets.lastSheet) sheets.lastSheet.close(undefined)
            tryCompare(sheets, "openCount", 0)
            tryCompare(dialogs, "openCount", 0)
        }

        // Each way of opening: a dialog, a side sheet (wide) and a bottom sheet (narrow).
        function cases() {
            return [
                { tag: "dialog", width: 1000, open: (cb) => dialogs.showCommonDialog(twoButtons, {}, cb) },
                { tag: "side sheet", width: 1000, open: (cb) => sheets.showSheet(twoButtons, cb, {}) },
                { tag: "bottom sheet", width: 500, open: (cb) => sheets.showSheet(twoButtons, cb, {}) },
            ]
        }

        function test_open_data() { return cases() }
        function test_open(data) {
            root.width = data.width
            const content = data.open(record)
            const first = findChild(content, "first")
            const second = findChild(content, "second")
            verify(first.activeFocus, "the first control has the keyboard")

            keyClick(Qt.Key_Tab)
            verify(second.activeFocus)
            keyClick(Qt.Key_Tab)
            verify(first.activeFocus, "Tab wraps round inside")
            keyClick(Qt.Key_Backtab)
            verify(second.activeFocus, "Backtab wraps the other way")
            verify(!behind.activeFocus && !behindToo.activeFocus)

            // Keys nobody inside takes go nowhere.
            keyClick(Qt.Key_A)
            keyClick(Qt.Key_Down)
            compare(root.pageKeys, 0)
            compare(root.pagePresses, 0)

            keyClick(Qt.Key_Escape)
            tryCompare(this, "calls", 1)
            compare(result, undefined, "Escape dismisses")
            tryVerify(() => behind.activeFocus, 2000, "the keyboard is back on the page")
        }

        function test_returnActsInsideNotBehind_data() { return cases() }
        function test_returnActsInsideNotBehind(data) {
            root.width = data.width
            data.open(record)
            keyClick(Qt.Key_Tab)
            keyClick(Qt.Key_Return)
            tryCompare(this, "calls", 1)
            compare(result, "second")
            compare(root.pagePresses, 0)
        }

        function test_anUndismissibleDialogStaysOnEscape() {
            const content = dialogs.showCommonDialog(twoButtons, {}, record, false)
            verify(findChild(content, "first").activeFocus)
            keyClick(Qt.Key_Escape)
            compare(dialogs.openCount, 1)
            compare(calls, 0)
            content.done("closed")
            tryCompare(this, "calls", 1)
        }

        function test_aDialogWithoutControlsStillHoldsTheKeyboard() {
            dialogs.showCommonDialog(plain, {}, record)
            verify(!behind.activeFocus)
            keyClick(Qt.Key_Space)
            compare(root.pagePresses, 0)
            keyClick(Qt.Key_Escape)
            tryCompare(this, "calls", 1)
        }
    }
    Component {
        id: plain
        Rectangle { signal done(var result); implicitWidth: 200; implicitHeight: 80 }
    }
}
