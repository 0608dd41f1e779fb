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
    Component { id: plainComponent; Text { textFormat: Text.PlainText } }
    // A chip over something pressable: a tap must reach the chip alone.
    Component {
        id: chipOverAreaComponent
        Item {
            width: 200; height: 60
            property string chipType: "action"
            property alias under: underArea
            property alias chip: chipItem
            MouseArea { id: underArea; anchors.fill: parent; property int clicks: 0; onClicked: clicks += 1 }
            CommonChip { id: chipItem; x: 10; y: 10; label: "DIRECT"; type: parent.chipType }
        }
    }
    Component {
        id: minThemesComponent
        Row {
            property alias plain: plainButton
            property alias min: minButton
            property alias plainIcon: plainIconButton
            property alias minIcon: minIconButton
            FilledButton { id: plainButton; text: "Save" }
            CommonMinFilledButtonTheme { Item { width: 200; height: 40; FilledButton { id: minButton; text: "Save" } } }
            IconButton { id: plainIconButton; iconName: "add" }
            CommonMinIconButtonTheme { IconButton { id: minIconButton; iconName: "add" } }
        }
    }
    Component {
        id: statusComponent
        StatusManager {
            width: 300; height: 200
            property alias leaf: leafItem
            Item { Item { id: leafItem } }
        }
    }
    Component { id: strayComponent; Item {} }
    Component { id: fadeBox; FadeThroughBox {} }
    Component { id: wide; Rectangle { implicitWidth: 120; implicitHeight: 20 } }
    Component { id: narrow; Rectangle { implicitWidth: 80; implicitHeight: 30 } }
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

        // The box takes the size of what it shows after every swap (every
        // other swap used to leave it 0 wide).
        function test_fadeThroughKeepsItsSize() {
            const box = createTemporaryObject(fadeBox, root, { current: wide })
            compare(box.implicitWidth, 120)
            for (const [next, w, h] of [[narrow, 80, 30], [wide, 120, 20], [narrow, 80, 30]]) {
                box.current = next
                tryCompare(box, "swapping", false)
                compare(box.implicitWidth, w)
                compare(box.implicitHeight, h)
            }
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
            let n = 0
            const action = createTemporaryObject(chipComponent, root, { type: "action" })
            action.chipPressed.connect(() => n += 1)
            mouseClick(action)
            compare(n, 1)
            const del = createTemporaryObject(chipComponent, root, { type: "delete", y: 100 })
            del.chipPressed.connect(() => n += 10)
            mouseClick(del, 8, del.height / 2)
            compare(n, 1)
            mouseClick(findChild(del, "chipDelete"))
            compare(n, 11)
        }

        // The fault behind taps counted twice: the chip's handler shared the
        // press with what lay beneath it.
        function test_chipTapStaysOnTheChip_data() {
            return [ { tag: "action body", type: "action", at: "body", chip: 1, under: 0 },
                     { tag: "delete icon", type: "delete", at: "icon", chip: 1, under: 0 } ]
        }
        function test_chipTapStaysOnTheChip(data) {
            const holder = createTemporaryObject(chipOverAreaComponent, root, { chipType: data.type })
            waitForRendering(holder)  // the chip's row lays out its icon
            let n = 0
            holder.chip.chipPressed.connect(() => n += 1)
            if (data.at === "icon") mouseClick(findChild(holder.chip, "chipDelete"))
            else mouseClick(holder.chip)
            compare(n, data.chip)
            compare(holder.under.clicks, data.under)
        }

        function test_minButtonThemes() {
            const r = createTemporaryObject(minThemesComponent, root)
            verify(!r.plain.isMin)
            verify(r.min.isMin)
            compare(r.min.leftPadding, 8)
            compare(r.min.rightPadding, 8)
            compare(r.min.topPadding, 0)
            compare(r.min.implicitHeight, 32)
            verify(r.min.implicitWidth < r.plain.implicitWidth)
            verify(!r.plainIcon.isMin)
            verify(r.minIcon.isMin)
            compare(r.minIcon.leftPadding, 4)
            compare(r.minIcon.topPadding, 0)
            compare(r.minIcon.iconSize, 20 * Theme.apFactor)
            compare(r.minIcon.implicitHeight, 32)
        }

        function test_notifierReachesTheNearestStatusManager() {
            const m = createTemporaryObject(statusComponent, root)
            ViewContext.showNotifier(m.leaf, "Saved")
            verify(m.statusManagerState.showing)
            compare(m.statusManagerState.currentText, "Saved")
            const line = findChild(m, "statusMessage")
            verify(line.visible)
            // Outside any status manager nothing shows and nothing fails.
            const stray = createTemporaryObject(strayComponent, root)
            ViewContext.showNotifier(stray, "lost")
            compare(m.statusManagerState.pending, 0)
        }

        function test_tooltipOnlyWhenCut() {
            const t = createTemporaryObject(tooltipComponent, root)
            t.width = t.implicitWidth + 20
            verify(!t.isCut)
            t.width = 40
            verify(t.isCut)
        }

        // Markup in the text (an outside answer, a node name) is shown as
        // written: as wide as the same characters in plain text.
        function test_tooltipShowsMarkupAsText() {
            const markup = "<b>bold</b><img src=\"http://127.0.0.1:9/x.png\" width=\"300\">"
            const t = createTemporaryObject(tooltipComponent, root, { text: markup, width: 40 })
            const tip = findChild(t, "tooltip")
            tip.visible = true
            tryVerify(() => tip.opened)
            const plain = createTemporaryObject(plainComponent, root, { text: markup, font: tip.font })
            compare(tip.contentItem.text, markup)
            compare(tip.contentItem.implicitWidth, plain.implicitWidth)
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
