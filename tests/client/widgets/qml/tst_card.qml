import QtQuick
import QtTest
import Pelko

Item {
    id: root
    width: 400; height: 400

    Component { id: cardComponent; CommonCard { width: 200; height: 100 } }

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
