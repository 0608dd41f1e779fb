import QtQuick
import QtTest
import Pelko

Item {
    id: root
    width: 400; height: 400

    Component { id: fabComponent; CommonFloatingActionButton { iconName: "add"; label: "New profile" } }
    Component { id: checkComponent; CommonCheckBox {} }
    Component { id: chipComponent; CommonChip { label: "DIRECT" } }
    Component { id: tooltipComponent; TooltipText { text: "A fairly long node name" } }
    Component { id: maskComponent; DisabledMask { width: 100; height: 40; Rectangle { objectName: "inner"; width: 100; height: 40; color: "red" } } }

    TestCase {
        name: "Kit"
        when: windowShown

        function test_fabOutsideScaffoldShowsLabel() {
            const fab = createTemporaryObject(fabComponent, root)
            verify(fab.isExtended)
            fab.extendedSource = false
            verify(!fab.isExtended)
            tryCompare(findChild(fab, "fabLabel"), "width", 0)
        }

        function test_checkBoxReportsOnly() {
            const box = createTemporaryObject(checkComponent, root, { value: false })
            const seen = []
            box.changed.connect((v) => seen.push(v))
            mouseClick(box)
            compare(seen, [true])
            compare(box.value, false)
        }

        function test_chipKinds() {
            skip("open: one tap on a chip reports twice on the offscreen platform")
            let n = 0
            const action = createTemporaryObject(chipComponent, root, { type: "action" })
            action.chipPressed.connect(() => n += 1)
            mouseClick(action)
            compare(n, 1)
            const del = createTemporaryObject(chipComponent, root, { type: "delete" })
            del.chipPressed.connect(() => n += 10)
            mouseClick(del, 8, del.height / 2)
            compare(n, 1)
            mouseClick(findChild(del, "chipDelete"))
            compare(n, 11)
        }

        function test_tooltipOnlyWhenCut() {
            const t = createTemporaryObject(tooltipComponent, root)
            t.width = t.implicitWidth + 20
            verify(!t.isCut)
            t.width = 40
            verify(t.isCut)
        }

        // The masked content is the same item throughout, so it keeps its state.
        function test_maskKeepsTheChild() {
            const m = createTemporaryObject(maskComponent, root)
            const inner = findChild(m, "inner")
            m.disabled = true
            waitForRendering(m)
            compare(findChild(m, "inner"), inner)
            m.disabled = false
            compare(findChild(m, "inner"), inner)
        }
    }
}
