import QtQuick
import QtQuick.Controls.Basic
import QtTest
import Pelko

Item {
    id: root
    width: 400; height: 400

    property var entries: []
    property int cancels: 0
    property bool follow: false

    ScrollToEndBox {
        id: box
        anchors.fill: parent
        controller: list
        dataSource: root.entries
        enable: root.follow
        onCancelToEnd: { root.cancels += 1; root.follow = false }
        ListView {
            id: list
            anchors.fill: parent
            model: root.entries.length
            delegate: Rectangle { width: list.width; height: 40; color: index % 2 ? "white" : "lightgray" }
        }
    }
    BaseScrollBehavior { id: behavior; target: list }

    ListView {
        id: across
        width: 200; height: 50
        orientation: ListView.Horizontal
        model: 20
        delegate: Item { width: 40; height: 40 }
    }
    BaseScrollBehavior { id: acrossBehavior; target: across }
    BaseScrollBehavior { id: hidden; target: hiddenList; hiddenBar: true }
    ListView { id: hiddenList; width: 10; height: 10; model: 3; delegate: Item { height: 40 } }

    Flickable {
        id: clamped
        x: 0; y: 0; width: 100; height: 100
        contentHeight: 1000
    }
    NextClampingScrollPhysics { id: physics; target: clamped }

    function fill(n) { const a = []; for (let i = 0; i < n; ++i) a.push("e" + i); return a }

    TestCase {
        name: "Scrolling"
        when: windowShown
        function init() {
            root.follow = false
            root.cancels = 0
            root.entries = root.fill(20)
            list.contentY = 0
        }

        function test_scrollbarOnVerticalListsOnly() {
            verify(behavior.bar !== null)
            compare(list.ScrollBar.vertical, behavior.bar)
            compare(behavior.bar.implicitWidth, 10)
            compare(acrossBehavior.bar, null)
            compare(hidden.bar, null)
        }

        function test_switchingOnGoesToTheEndWithoutCancelling() {
            root.follow = true
            tryCompare(list, "contentY", list.contentHeight - list.height)
            compare(root.cancels, 0)
        }

        function test_newEntriesFollowTheEnd() {
            root.follow = true
            tryCompare(list, "contentY", 400)
            root.entries = root.fill(25)
            tryCompare(list, "contentY", 25 * 40 - 400)
        }

        function test_equalListCausesNoScroll() {
            root.follow = true
            tryCompare(list, "contentY", 400)
            list.contentY = 390
            root.entries = root.fill(20)  // a new list object, equal element by element
            tryCompare(box, "scheduledTries", 0)  // the box tries to end after the frame
            verify(!box.animating)
            compare(list.contentY, 390)
        }

        function test_atTheEndNothingAnimates() {
            root.follow = true
            tryCompare(list, "contentY", 400)
            box.tryToEnd(null)
            tryCompare(box, "scheduledTries", 0)
            verify(!box.animating)
        }

        function test_userScrollCancelsFollowing() {
            root.follow = true
            tryCompare(list, "contentY", 400)
            mouseDrag(list, 200, 100, 0, 150)
            tryCompare(root, "cancels", 1)
            compare(root.follow, false)
        }

        function test_mouseDragScrolls() {
            mouseDrag(list, 200, 300, 0, -150)
            verify(list.contentY > 0)
        }

        function test_overscrolledReleaseSettlesOnTheEdge_data() {
            return [ { tag: "past the end", y: 950, v: 500, edge: 900 },
                     { tag: "before the start", y: -40, v: -300, edge: 0 } ]
        }
        function test_overscrolledReleaseSettlesOnTheEdge(data) {
            clamped.contentY = data.y
            const plan = physics.release(data.v)
            compare(plan.kind, "settle")
            compare(clamped.contentY, data.edge)
            verify(!clamped.flicking)
        }
    }
}
