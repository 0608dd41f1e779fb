import QtQuick
import QtTest
import Pelko

Item {
    id: root
    width: 600; height: 600

    DialogHost { id: host }
    Component { id: rowComponent; ListItem { width: 400; dialogHost: host } }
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
            wait(200)
            mouseClick(root, 590, 590)
            tryCompare(seen, "length", 1)
            compare(seen[0], undefined)
        }

        function test_inputRowHandsTheText() {
            const seen = []
            const d = createTemporaryObject(inputDelegate, root, { title: "File", value: "backup.zip",
                changedAction: function (v) { seen.push(v) } })
            const row = createTemporaryObject(rowComponent, root, { title: "File", delegate: d })
            mouseClick(row, 20, row.height / 2)
            wait(200)
            const submit = findChild(host.lastDialog, "submitButton")
            verify(submit)
            mouseClick(submit)
            tryCompare(seen, "length", 1)
            compare(seen[0], "backup.zip")
        }
    }
}
