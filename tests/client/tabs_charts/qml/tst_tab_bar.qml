import QtQuick
import QtTest
import Pelko

Item {
    id: root
    width: 400
    height: 200

    Component {
        id: barComponent
        CommonTabBar {
            objectName: "tabBar"
            x: 50
            y: 50
            width: 302
            values: ["rule", "global", "direct"]
            labels: ["Rule", "Global", "Direct"]
            groupValue: "rule"
            thumbColor: "white"
        }
    }

    SignalSpy { id: picked; signalName: "valueChanged" }
    Component { id: focusable; Rectangle { width: 10; height: 10; activeFocusOnTab: true } }

    TestCase {
        name: "CommonTabBar"
        when: windowShown

        property var bar: null

        function init() {
            bar = createTemporaryObject(barComponent, root)
            verify(bar)
            picked.clear()
            picked.target = bar
            waitForRendering(bar)
            tryCompare(bar, "animating", false)
        }

        function cx(i) { const r = bar.segmentRect(i); return r.x + r.width / 2 }
        function cy() { return bar.height / 2 }
        function thumbSitsOn(i) {
            const t = bar.thumbRect, s = bar.segmentRect(i)
            return Math.abs(t.x - (s.x - 1)) < 0.01 && Math.abs(t.width - (s.width + 2)) < 0.01
        }

        function test_layout() {
            // Tight width: each segment (302 - 2) / 3 wide, 28 high at least.
            compare(bar.segmentRect(0).width, 100)
            compare(bar.segmentRect(1).x, 101)
            verify(bar.height >= 28)
            verify(thumbSitsOn(0))
            compare(bar.thumbRect.height, bar.segmentRect(0).height)
            verify(bar.baselineOffset > 0 && bar.baselineOffset < bar.height)
        }

        function test_tapSelectedReportsNothingAndPulsesTheThumb() {
            mousePress(bar, cx(0), cy())
            compare(bar.thumbDragging, true)
            tryVerify(() => Math.abs(bar.thumbScale - 0.95) < 0.002)
            // Pressed first thumb keeps its left edge.
            compare(bar.thumbRect.x, bar.segmentRect(0).x - 1)
            mouseRelease(bar, cx(0), cy())
            tryVerify(() => Math.abs(bar.thumbScale - 1) < 0.002)
            compare(picked.count, 0)
            compare(bar.thumbDragging, false)
        }

        function test_tapOtherReportsOnceAndWaitsForTheCaller() {
            mouseClick(bar, cx(1), cy())
            compare(picked.count, 1)
            compare(picked.signalArguments[0][0], "global")
            compare(bar.highlightedIndex, 0)
            verify(thumbSitsOn(0))
            bar.groupValue = "global"
            compare(bar.highlightedIndex, 1)
            verify(bar.animating)
            tryVerify(() => !bar.animating && thumbSitsOn(1))
        }

        function test_pressFadesOnlyUnselected() {
            mousePress(bar, cx(2), cy())
            tryVerify(() => Math.abs(bar.segmentOpacity(2) - 0.2) < 0.001)
            compare(bar.segmentOpacity(0), 1)
            mouseRelease(bar, cx(2), cy())
            tryVerify(() => bar.segmentOpacity(2) === 1)
        }

        function test_holdThenReleaseMovesAtOnce() {
            mousePress(bar, cx(2), cy())
            tryCompare(bar, "dragging", true)  // held for 500 ms
            mouseRelease(bar, cx(2), cy())
            compare(bar.highlightedIndex, 2)
            compare(picked.count, 1)
            compare(picked.signalArguments[0][0], "direct")
            tryVerify(() => !bar.animating && thumbSitsOn(2))
        }

        function test_slideBetweenUnselectedReportsTheLastOne() {
            mousePress(bar, cx(1), cy())
            mouseMove(bar, cx(1) + 30, cy())
            mouseMove(bar, cx(2), cy() + 20)
            compare(bar.pressedIndex, 2)
            mouseRelease(bar, cx(2), cy() + 20)
            compare(bar.highlightedIndex, 2)
            compare(picked.count, 1)
            compare(picked.signalArguments[0][0], "direct")
        }

        function test_dragTheThumbSegmentBySegment() {
            mousePress(bar, cx(0), cy())
            mouseMove(bar, cx(0) + 40, cy())
            mouseMove(bar, cx(1), cy())
            compare(bar.highlightedIndex, 1)
            tryVerify(() => Math.abs(bar.segmentScale(1) - 0.95) < 0.002)
            // The caller's new value does not move a dragged thumb.
            bar.groupValue = "rule"
            compare(bar.highlightedIndex, 1)
            mouseMove(bar, cx(2), cy())
            compare(bar.highlightedIndex, 2)
            mouseRelease(bar, cx(2), cy())
            compare(picked.count, 1)
            compare(picked.signalArguments[0][0], "direct")
            tryVerify(() => Math.abs(bar.thumbScale - 1) < 0.002 && Math.abs(bar.segmentScale(2) - 1) < 0.002)
            // Without a rebuild the thumb stays; a different groupValue springs it back.
            tryVerify(() => !bar.animating && thumbSitsOn(2))
            bar.groupValue = "global"
            tryVerify(() => !bar.animating && thumbSitsOn(1))
        }

        function test_dragBackToTheStartReportsNothing() {
            mousePress(bar, cx(0), cy())
            mouseMove(bar, cx(1), cy())
            mouseMove(bar, cx(0), cy())
            mouseRelease(bar, cx(0), cy())
            compare(bar.highlightedIndex, 0)
            compare(picked.count, 0)
        }

        function test_releaseFarOutsideReportsNothing() {
            mousePress(bar, cx(1), cy())
            mouseMove(bar, cx(1) + 20, cy())
            tryVerify(() => Math.abs(bar.segmentOpacity(1) - 0.2) < 0.001)
            mouseMove(bar, cx(1), bar.height + 49)
            compare(bar.pressedIndex, 1)
            mouseMove(bar, cx(1), bar.height + 60)
            compare(bar.pressedIndex, -1)
            tryVerify(() => bar.segmentOpacity(1) === 1)
            mouseRelease(bar, cx(1), bar.height + 60)
            compare(picked.count, 0)
            compare(bar.highlightedIndex, 0)
        }

        function test_disabledValuesAreNeverReported() {
            bar.disabledValues = ["direct"]
            mouseClick(bar, cx(2), cy())
            compare(picked.count, 0)
            // A press that starts on a disabled segment does nothing at all.
            mousePress(bar, cx(2), cy())
            compare(bar.pressedIndex, -1)
            mouseMove(bar, cx(1), cy())
            mouseRelease(bar, cx(1), cy())
            compare(picked.count, 0)
            // A thumb dragged across it skips it.
            mousePress(bar, cx(0), cy())
            mouseMove(bar, cx(2), cy())
            compare(bar.highlightedIndex, 0)
            mouseRelease(bar, cx(2), cy())
            compare(picked.count, 0)
        }

        function test_noGroupValueShowsNoThumb() {
            bar.groupValue = "elsewhere"
            tryVerify(() => bar.thumbRect.width === 0)
            compare(bar.highlightedIndex, -1)
            mouseClick(bar, cx(1), cy())
            compare(picked.count, 1)
            compare(picked.signalArguments[0][0], "global")
            // The next highlight appears at its segment rather than travelling.
            bar.groupValue = "global"
            verify(thumbSitsOn(1))
        }

        function test_rightToLeftMirrors() {
            bar.layoutDirection = Qt.RightToLeft
            verify(bar.segmentRect(0).x > bar.segmentRect(2).x)
            compare(bar.segmentRect(2).x, 0)
            tryVerify(() => !bar.animating && thumbSitsOn(0))
            // The leftmost spot is the last entry.
            mouseClick(bar, 5, cy())
            compare(picked.signalArguments[0][0], "direct")
            // A gap position belongs to the segment on its right, in visual terms.
            mouseClick(bar, 100.5, cy())
            compare(picked.signalArguments[1][0], "global")
        }

        // One Tab stop; arrows pick the neighbour on screen, Home and End the
        // ends, skipping what cannot be picked; Space and Enter pick the segment
        // the keyboard is on. Each pick is reported; the caller moves the thumb.
        function test_keyboard_data() {
            return [
                { tag: "right", keys: [Qt.Key_Right], reports: ["global"] },
                { tag: "right twice, caller silent", keys: [Qt.Key_Right, Qt.Key_Right], reports: ["global", "direct"] },
                { tag: "left at the start stays", keys: [Qt.Key_Left], reports: [] },
                { tag: "end then home", keys: [Qt.Key_End, Qt.Key_Home], reports: ["direct"] },
                { tag: "disabled skipped", disabled: ["global"], keys: [Qt.Key_Right], reports: ["direct"] },
                { tag: "right to left: left goes on", rtl: true, keys: [Qt.Key_Left], reports: ["global"] },
                { tag: "right to left: home is the first entry", rtl: true, keys: [Qt.Key_End, Qt.Key_Home],
                  reports: ["direct"] },
                { tag: "space on the selected segment", keys: [Qt.Key_Space], reports: [] },
                { tag: "enter with nothing selected", group: "none", keys: [Qt.Key_Return], reports: ["rule"] },
            ]
        }
        function test_keyboard(data) {
            if (data.disabled) bar.disabledValues = data.disabled
            if (data.rtl) bar.layoutDirection = Qt.RightToLeft
            if (data.group) bar.groupValue = data.group
            bar.forceActiveFocus(Qt.TabFocusReason)
            verify(bar.activeFocus)
            for (const key of data.keys) keyClick(key)
            const reports = []
            for (let i = 0; i < picked.count; ++i) reports.push(picked.signalArguments[i][0])
            compare(reports, data.reports)
            // The thumb waits for the caller.
            compare(bar.highlightedIndex, data.group ? -1 : 0)
        }

        function test_keyboardFollowsTheCallersValue() {
            bar.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Right)
            bar.groupValue = picked.signalArguments[0][0]
            tryVerify(() => !bar.animating && thumbSitsOn(1))
            compare(bar.focusedIndex, 1)
            bar.groupValue = "direct"
            compare(bar.focusedIndex, 2)
            keyClick(Qt.Key_Left)
            compare(picked.signalArguments[1][0], "global")
        }

        function test_tabReachesTheBar() {
            const other = createTemporaryObject(focusable, root)
            other.forceActiveFocus()
            keyClick(Qt.Key_Tab)
            verify(bar.activeFocus)
        }

        function test_resizeMidTravelHeadsForTheNewTarget() {
            bar.groupValue = "direct"
            tryVerify(() => bar.thumbRect.x > bar.segmentRect(0).x + 20)
            verify(bar.animating)
            const before = bar.thumbRect.x
            bar.width = 452
            // No jump: the travel goes on from the painted thumb.
            verify(Math.abs(bar.thumbRect.x - before) < 0.5)
            compare(bar.segmentRect(2).x, 302)
            tryVerify(() => !bar.animating && thumbSitsOn(2))
        }

        function test_secondHighlightStartsFromThePaintedThumb() {
            bar.groupValue = "direct"
            tryVerify(() => bar.thumbRect.x > bar.segmentRect(0).x + 20)
            const midway = bar.thumbRect.x
            bar.groupValue = "global"
            // The new travel starts where the thumb was painted, not at a segment.
            verify(Math.abs(bar.thumbRect.x - midway) < 0.5)
            tryVerify(() => !bar.animating && thumbSitsOn(1))
        }
    }
}
