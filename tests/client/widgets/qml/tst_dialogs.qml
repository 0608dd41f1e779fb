import QtQuick
import QtTest
import Pelko

Item {
    id: root
    width: 1000; height: 800

    DialogHost { id: host }
    Component { id: options; OptionsDialog {} }
    Component { id: input; InputDialog {} }
    Component { id: add; AddDialog {} }
    Component { id: confirm; ConfirmDialog {} }
    // Something on the page a click gave the keyboard to.
    Rectangle { id: clicked; width: 10; height: 10; activeFocusOnTab: true }

    TestCase {
        name: "Dialogs"
        when: windowShown
        property var result: "unset"
        property int calls: 0
        function init() { tryCompare(host, "openCount", 0); result = "unset"; calls = 0 }
        function record(r) { result = r; calls += 1 }

        function test_contentBoxFollowsTheView() {
            compare(UiGeometry.dialogContentBox(1000, 800).width, 300)
            compare(UiGeometry.dialogContentBox(1000, 800).maxHeight, 500)
            compare(UiGeometry.dialogContentBox(230, 120).width, 200)
            compare(UiGeometry.dialogContentBox(230, 120).maxHeight, 100)
        }

        function openOptions(value) {
            return host.showCommonDialog(options, {
                title: "Pick", options: ["a", "b", "c"], value: value,
                textBuilder: function (v) { return v.toUpperCase() } }, record)
        }

        function test_optionRowClosesWithItsValue() {
            const d = openOptions("a")
            waitForRendering(d)
            mouseClick(findChild(d, "option_1"))
            tryCompare(this, "calls", 1)
            compare(result, "b")
        }

        // The current radio is toggleable: pressing it closes with nothing.
        function test_currentRadioClosesWithNothing() {
            const d = openOptions("a")
            waitForRendering(d)
            const row = findChild(d, "option_0")
            mouseClick(findChild(row, "listItemRadio"))
            tryCompare(this, "calls", 1)
            compare(result, undefined)
        }

        function test_dismissGivesNothing() {
            const d = openOptions("b")
            waitForRendering(d)
            mouseClick(root, 5, 5)
            tryCompare(this, "calls", 1)
            compare(result, undefined)
        }

        function test_inputReturnsTextAsTyped() {
            const d = host.showCommonDialog(input, { title: "Name", value: "  spaced  " }, record)
            d.submit()
            tryCompare(this, "calls", 1)
            compare(result, "  spaced  ")
        }

        function test_inputValidatorKeepsItOpen() {
            const d = host.showCommonDialog(input, { title: "Name", value: "bad",
                validator: function (t) { return t === "bad" ? "no" : null } }, record)
            d.submit()
            compare(calls, 0)
            compare(d.errorText, "no")
            d.done(undefined)
        }

        function test_inputResetButton_data() {
            return [ { tag: "value equals reset", value: "x", reset: "x", shown: false },
                     { tag: "value differs", value: "y", reset: "x", shown: true },
                     { tag: "no reset value", value: "y", reset: undefined, shown: false } ]
        }
        function test_inputResetButton(data) {
            const d = host.showCommonDialog(input, { title: "T", value: data.value, resetValue: data.reset }, record)
            compare(d.showReset, data.shown)
            if (data.shown) {
                d.reset()
                tryCompare(this, "calls", 1)
                compare(result, "x")
            } else {
                d.done(undefined)
            }
        }

        // The field asks for an address keyboard and grows from one line to
        // five, then scrolls; the add dialog's plain field stops at three.
        function test_fieldKeyboardAndLineLimits_data() {
            return [ { tag: "input", component: input, field: "inputField", lines: 5, url: true,
                       props: { title: "T", value: "one" } },
                     { tag: "add", component: add, field: "addField", lines: 3, url: false,
                       props: { title: "T", field: { label: "Value", value: "one", validator: null } } } ]
        }
        function test_fieldKeyboardAndLineLimits(data) {
            const d = host.showCommonDialog(data.component, data.props, record)
            const field = findChild(d, data.field)
            compare(!!(field.inputMethodHints & Qt.ImhUrlCharactersOnly), data.url)
            const box = field.parent.parent  // the scrolling box around the field
            const oneLine = box.height
            verify(oneLine > 0)
            field.text = "1\n2"
            verify(box.height > oneLine)
            field.text = "1\n2\n3\n4\n5\n6\n7\n8"
            const capped = box.height
            verify(field.implicitHeight > capped)
            const lineStep = (capped - oneLine) / (data.lines - 1)
            field.text = "1\n2\n3\n4\n5\n6\n7\n8\n9\n10"
            compare(box.height, capped)
            verify(lineStep > 10)
            d.done(undefined)
        }

        // The first control a dialog focuses shows its ring, however the
        // dialog was opened (here after a click on the page); an options
        // dialog focuses its current choice, and the ring follows the arrows.
        function test_whereTheFocusLandsItsRingShows() {
            clicked.forceActiveFocus(Qt.MouseFocusReason)
            const asked = host.showCommonDialog(confirm, { message: "Sure?" }, record)
            waitForRendering(asked)
            const cancel = findChild(asked, "cancelButton")
            verify(cancel.activeFocus, "Cancel takes the keyboard")
            verify(cancel.visualFocus, "and shows its ring")
            asked.done(undefined)
            tryCompare(host, "openCount", 0)

            clicked.forceActiveFocus(Qt.MouseFocusReason)
            const d = openOptions("b")
            waitForRendering(d)
            tryVerify(function () { return findChild(findChild(d, "option_1"), "listItemFocusRing").visible },
                      2000, "the current choice's ring")
            verify(!findChild(findChild(d, "option_0"), "listItemFocusRing").visible)
            keyClick(Qt.Key_Down)
            verify(findChild(findChild(d, "option_2"), "listItemFocusRing").visible, "the ring after an arrow")
            verify(!findChild(findChild(d, "option_1"), "listItemFocusRing").visible)
            d.done(undefined)
        }

        function test_addDialogChecks() {
            const d = host.showCommonDialog(add, { title: "Add", field: { label: "Value", value: "",
                validator: function (t) { return t === "dup" ? "exists" : null } } }, record)
            waitForRendering(d)
            d.submit()
            compare(d.errorText, L10n.emptyTip(L10n.value))
            findChild(d, "addField").text = "dup"
            d.submit()
            compare(d.errorText, "exists")
            findChild(d, "addField").text = "new"
            d.submit()
            tryCompare(this, "calls", 1)
            compare(result, "new")
        }
    }
}
