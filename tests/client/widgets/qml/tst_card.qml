import QtQuick
import QtTest
import Pelko

Item {
    id: root
    width: 400; height: 400

    Component { id: cardComponent; CommonCard { width: 200; height: 100 } }
    Component {
        id: cardWithSwitch
        CommonCard {
            width: 200; height: 100
            property alias toggle: inner
            CommonSwitch { id: inner; x: 20; y: 20; property int flips: 0; onToggledTo: flips += 1 }
        }
    }
    Component { id: selectedInputRow; CommonSelectedInputListItem { width: 300; height: 60; title: "Entry" } }

    TestCase {
        name: "CommonCard"
        when: windowShown

        function make(props) { return createTemporaryObject(cardComponent, root, props) }

        function test_colours_data() {
            const s = Theme.scheme
            return [
                { tag: "plain", type: "plain", sel: false, bg: s.surfaceContainerLow, border: s.surfaceContainerHighest, width: 1 },
                { tag: "plain selected", type: "plain", sel: true, bg: s.secondaryContainer, border: s.primary, width: 1 },
                { tag: "filled", type: "filled", sel: false, bg: s.surfaceContainerHigh, width: 0 },
                { tag: "filled selected", type: "filled", sel: true, bg: ColorExt.opacity80(s.secondaryContainer), width: 0 },
            ]
        }
        function test_colours(data) {
            const card = make({ type: data.type, isSelected: data.sel })
            verify(Qt.colorEqual(card.backgroundColor, data.bg))
            compare(card.borderWidth, data.width)
            if (data.border !== undefined) verify(Qt.colorEqual(card.borderColor, data.border))
            verify(Qt.colorEqual(card.foregroundColor,
                                 data.sel ? Theme.scheme.onSecondaryContainer : Theme.scheme.onSurfaceVariant))
        }

        // Hover changes the border only, never the fill.
        function test_hoverBorder() {
            const card = make({ type: "plain", pressAction: function () {} })
            const restFill = card.backgroundColor
            mouseMove(card, 50, 50)
            tryCompare(card, "hovered", true)
            verify(Qt.colorEqual(card.borderColor, ColorExt.opacity60(Theme.scheme.primary)))
            verify(Qt.colorEqual(card.backgroundColor, restFill))
            card.isSelected = true
            verify(Qt.colorEqual(card.borderColor, ColorExt.opacity80(Theme.scheme.primary)))
            mouseMove(root, 350, 350)
        }

        function test_pressOnlyWithAction() {
            let presses = 0
            const inert = make({})
            mouseClick(inert, 50, 50)
            const card = make({ pressAction: function () { presses += 1 } })
            mouseClick(card, 50, 50)
            compare(presses, 1)
        }

        // A card without a press action used to lay a mouse area over all it
        // held: a switch in it never toggled, nor did the checkbox of an entry
        // row given no open action.
        function test_inertCardLetsItsContentTakeClicks() {
            const card = createTemporaryObject(cardWithSwitch, root)
            mouseClick(card.toggle)
            compare(card.toggle.flips, 1)
            let toggled = 0
            const row = createTemporaryObject(selectedInputRow, root, { y: 150, selectedAction: () => toggled += 1 })
            mouseClick(findChild(row, "selectedInputCheck"))
            compare(toggled, 1)
            // And the inert card itself neither reacts nor takes the keyboard.
            verify(!card.pressable)
            verify(!card.activeFocusOnTab)
            mouseMove(card, 150, 80)
            verify(Qt.colorEqual(card.borderColor, Theme.scheme.surfaceContainerHighest))
            mouseMove(root, 390, 390)
        }

        function test_keyboardPressesTheCard_data() {
            return [ { tag: "space", key: Qt.Key_Space }, { tag: "return", key: Qt.Key_Return },
                     { tag: "enter", key: Qt.Key_Enter } ]
        }
        function test_keyboardPressesTheCard(data) {
            let presses = 0
            const card = make({ pressAction: function () { presses += 1 } })
            verify(card.activeFocusOnTab)
            card.forceActiveFocus(Qt.TabFocusReason)
            verify(card.visualFocus)
            keyClick(data.key)
            compare(presses, 1)
        }

        // The selected badge keeps its 24-wide circle, centred on the card,
        // instead of stretching over the card's title.
        function test_selectedBadgeKeepsItsSize() {
            const card = make({ selectedOverlay: badge, isSelected: true, info: { label: "Title" } })
            waitForRendering(card)
            const b = findChild(card, "selectIconBadge")
            verify(b)
            compare([b.width, b.height], [24, 24])
            const p = b.mapToItem(card, 0, 0)
            compare([p.x, p.y], [(200 - 24) / 2, (100 - 24) / 2])
        }

        function test_overlayOnlyWhenSelected() {
            const card = make({ selectedOverlay: badge })
            const loader = findChild(card, "selectedOverlay")
            compare(loader.active, false)
            card.isSelected = true
            compare(loader.active, true)
        }
        Component { id: badge; SelectIcon {} }
    }
}
