import QtQuick
import QtTest
import Pelko

Item {
    id: root
    width: 400; height: 400

    // 250 x 250: the ring spans radii 105..125, the square's half-side is
    // 97 / sqrt(2), about 68.59; the centre is at (125, 125).
    Component { id: paletteComponent; ColorPalette { width: 250; height: 250 } }

    TestCase {
        name: "PaletteDrag"
        when: windowShown
        readonly property real c: 125

        function make() {
            return createTemporaryObject(paletteComponent, root, { color: Qt.hsva(0.5, 0.2, 0.3, 128 / 255) })
        }
        function hue(p) { return p.color.hsvHue * 360 }

        // From the keyboard: arrows move saturation and value, Page Up and
        // Down turn the hue, Shift takes bigger steps; alpha stays.
        function test_keyboard_data() {
            return [ { tag: "right", key: Qt.Key_Right, s: 0.21, v: 0.3, h: 180 },
                     { tag: "shift left", key: Qt.Key_Left, mod: Qt.ShiftModifier, s: 0.1, v: 0.3, h: 180 },
                     { tag: "up", key: Qt.Key_Up, s: 0.2, v: 0.31, h: 180 },
                     { tag: "down", key: Qt.Key_Down, s: 0.2, v: 0.29, h: 180 },
                     { tag: "page up", key: Qt.Key_PageUp, s: 0.2, v: 0.3, h: 185 },
                     { tag: "shift page down", key: Qt.Key_PageDown, mod: Qt.ShiftModifier, s: 0.2, v: 0.3, h: 150 } ]
        }
        function test_keyboard(data) {
            const p = make()
            verify(p.activeFocusOnTab)
            p.forceActiveFocus(Qt.TabFocusReason)
            keyClick(data.key, data.mod || Qt.NoModifier)
            fuzzyCompare(p.color.hsvSaturation, data.s, 0.004)
            fuzzyCompare(p.color.hsvValue, data.v, 0.004)
            fuzzyCompare(hue(p), data.h, 0.6)
            fuzzyCompare(p.color.a, 128 / 255, 0.002)
        }

        function test_ringPressPicksTheHueAtThePointer_data() {
            return [ { tag: "right", dx: 115, dy: 0, hue: 0 },
                     { tag: "below", dx: 0, dy: 115, hue: 90 },
                     { tag: "left", dx: -115, dy: 0, hue: 180 },
                     { tag: "above", dx: 0, dy: -115, hue: 270 } ]
        }
        function test_ringPressPicksTheHueAtThePointer(data) {
            const p = make()
            mousePress(p, c + data.dx, c + data.dy)
            fuzzyCompare(hue(p), data.hue, 0.5)
            // Saturation, value and alpha stay.
            fuzzyCompare(p.color.hsvSaturation, 0.2, 0.01)
            fuzzyCompare(p.color.hsvValue, 0.3, 0.01)
            fuzzyCompare(p.color.a, 128 / 255, 0.002)
            mouseRelease(p, c + data.dx, c + data.dy)
        }

        // Dragging from the square out over the ring keeps editing saturation
        // and value, pinned to the square's edges; the hue never moves.
        function test_squareDragStaysOnTheSquare() {
            const p = make()
            mousePress(p, c, c)
            fuzzyCompare(p.color.hsvSaturation, 0.5, 0.01)
            fuzzyCompare(p.color.hsvValue, 0.5, 0.01)
            mouseMove(p, c + 115, c - 115)
            fuzzyCompare(p.color.hsvSaturation, 1, 0.01)
            fuzzyCompare(p.color.hsvValue, 1, 0.01)
            fuzzyCompare(hue(p), 180, 0.5)
            mouseMove(p, c - 200, c + 200)
            fuzzyCompare(p.color.hsvValue, 0, 0.01)
            fuzzyCompare(p.color.a, 128 / 255, 0.002)
            mouseRelease(p, c - 200, c + 200)
        }

        // Dragging from the ring into the centre keeps editing the hue.
        function test_ringDragStaysOnTheRing() {
            const p = make()
            mousePress(p, c + 115, c)
            fuzzyCompare(hue(p), 0, 0.5)
            mouseMove(p, c, c + 10)
            fuzzyCompare(hue(p), 90, 0.5)
            fuzzyCompare(p.color.hsvSaturation, 0.2, 0.01)
            mouseRelease(p, c, c + 10)
        }

        // A press in the gap between square and ring (or outside the ring)
        // changes nothing, and neither does the drag that follows it.
        function test_pressOutsideBothChangesNothing_data() {
            return [ { tag: "gap", dx: 90, dy: 0 }, { tag: "corner", dx: -120, dy: -120 } ]
        }
        function test_pressOutsideBothChangesNothing(data) {
            const p = make()
            const before = p.color
            let changes = 0
            p.colorChanged.connect(() => changes += 1)
            mousePress(p, c + data.dx, c + data.dy)
            mouseMove(p, c, c)
            mouseMove(p, c + 115, c)
            mouseRelease(p, c + 115, c)
            compare(changes, 0)
            verify(Qt.colorEqual(p.color, before))
            // Pressed again inside, it edits again.
            mousePress(p, c, c)
            compare(changes, 1)
            mouseRelease(p, c, c)
        }
    }
}
