import QtQuick
import QtTest
import Pelko

Item {
    id: root
    width: 600; height: 600

    property string state: "showFirst"
    property int longPresses: 0

    AnimatedCrossSlide {
        id: slide
        width: 300
        duration: 250
        crossSlideState: root.state
        firstChild: Rectangle { objectName: "first"; implicitWidth: 300; implicitHeight: 100; color: "red"
            property int taps: 0; MouseArea { anchors.fill: parent; onClicked: parent.taps += 1 } }
        secondChild: Rectangle { objectName: "second"; implicitWidth: 300; implicitHeight: 200; color: "blue" }
    }

    EffectGestureDetector {
        id: effect
        x: 400; y: 400
        longPressAction: function () { root.longPresses += 1 }
        Rectangle { width: 100; height: 100; color: "green" }
    }

    CommonExpandIcon { id: expandedAtStart; expand: true }
    CommonExpandIcon { id: toggled; expand: false }

    CommonProxyDecorator { id: lifted; lift: 1; Rectangle { width: 100; height: 40 } }

    TestCase {
        name: "Effects"
        when: windowShown
        function init() {
            root.state = "showFirst"
            tryCompare(slide, "t", 0)
            tryCompare(slide, "implicitHeight", 100)
            root.longPresses = 0
        }
        function first() { return findChild(slide, "crossSlideFirst") }
        function second() { return findChild(slide, "crossSlideSecond") }

        function test_restingStates() {
            compare(second().opacity, 0)
            compare(second().x, 300)
            root.state = "showSecond"
            tryCompare(slide, "t", 1)
            compare(first().opacity, 0)
            compare(first().x, -300)
            compare(second().x, 0)
        }

        function test_boxFollowsTheChildOnTop() {
            root.state = "showSecond"
            tryCompare(slide, "implicitHeight", 200)
            // The one below takes no input.
            verify(!first().enabled)
            verify(second().enabled)
        }

        function test_turningBackReversesWithoutAJump() {
            root.state = "showSecond"
            tryVerify(function () { return slide.t > 0.3 })
            const t = slide.t
            root.state = "showFirst"
            verify(Math.abs(slide.t - t) < 0.1)
            // The child on top changes at once with the direction.
            verify(!slide.secondOnTop)
            tryCompare(slide, "t", 0)
        }

        function test_longPressShrinksAndRuns() {
            mousePress(effect, 50, 50)
            tryCompare(effect, "currentScale", 0.95, 2000)
            compare(root.longPresses, 1)
            mouseRelease(effect, 50, 50)
            compare(effect.currentScale, 1.0)
        }

        function test_quickTapDoesNothing() {
            // Released before any long press could start.
            mouseClick(effect, 50, 50)
            compare(effect.currentScale, 1.0)
            compare(root.longPresses, 0)
        }

        function test_expandIcon() {
            compare(expandedAtStart.progress, 1)
            compare(findChild(expandedAtStart, "expandChevron").rotation, 180)
            toggled.expand = true
            tryCompare(toggled, "progress", 1)
            toggled.expand = false
            tryCompare(findChild(toggled, "expandChevron"), "rotation", 0)
        }

        function test_liftedRowGrowsTwoPercent() {
            compare(lifted.children[0].scale, 1.02)
        }
    }
}
