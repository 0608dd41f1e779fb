import QtQuick
import Pelko

// Keeps a live list, newest row on top, at its top while `follow` holds: each
// change of its rows moves it there after the frame, in 200 ms easing out,
// unless it is there already. A move by the user (wheel, drag, flick, or the
// scroll bar through `userMoved()`) stops the move and says `userScrolled`;
// moves made by the program are not the user's.
Item {
    id: root
    property ListView list: null
    property bool follow: false
    signal userScrolled()

    function toNewest() {
        ViewContext.later(root, function () {
            const list = root.list
            if (!list) return
            list.forceLayout()
            const top = list.originY
            if (list.contentY === top) return
            toTop.to = top
            toTop.restart()
        })
    }
    function userMoved() {
        toTop.stop()
        root.userScrolled()
    }
    onFollowChanged: if (follow) toNewest()
    Connections {
        target: root.list ? root.list.model as QtObject : null
        function onRowsInserted() { if (root.follow) root.toNewest() }
        function onRowsRemoved() { if (root.follow) root.toNewest() }
        function onModelReset() { if (root.follow) root.toNewest() }
    }
    Connections {
        target: root.list
        function onMovementStarted() { root.userMoved() }
    }
    NumberAnimation {
        id: toTop
        target: root.list
        property: "contentY"
        duration: 200
        easing.type: Easing.BezierSpline
        easing.bezierCurve: Curves.easeOut
    }
}
