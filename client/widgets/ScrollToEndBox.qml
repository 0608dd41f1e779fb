import QtQuick
import Pelko

// Keeps a live list at its end while entries arrive, until the user scrolls
// it by hand (`cancelToEnd`); callers switch `enable` off there and on again
// from their own follow control.
Item {
    id: root
    property Flickable controller: null
    property var dataSource: []
    property bool enable: false
    default property alias child: slot.data
    signal cancelToEnd()

    property bool _fastToEnd: false
    property var _old: []
    property bool _wasEnabled: false
    property var _pending: []
    readonly property bool animating: anim.running

    implicitWidth: slot.childrenRect.width
    implicitHeight: slot.childrenRect.height

    Item { id: slot; anchors.fill: parent }

    Component.onCompleted: { _old = _copy(dataSource); _wasEnabled = enable }

    onEnableChanged: {
        const was = _wasEnabled
        _wasEnabled = enable
        if (enable && !was) fastToEnd()
    }
    onDataSourceChanged: {
        const changed = !_sameElements(_old, dataSource)
        _old = _copy(dataSource)
        if (enable && changed) tryToEnd(null)
    }

    function _copy(list) {
        const copy = []
        for (let i = 0; list && i < list.length; ++i) copy.push(list[i])
        return copy
    }
    function _sameElements(a, b) {
        const n = a ? a.length : 0
        if (n !== (b ? b.length : 0)) return false
        for (let i = 0; i < n; ++i) if (a[i] !== b[i]) return false
        return true
    }

    function maxExtent() {
        const c = controller
        return Math.max(c.originY - c.topMargin, c.originY + c.contentHeight + c.bottomMargin - c.height)
    }
    // After the current frame, animates to the end unless already there;
    // `done` (optional) runs once nothing more moves.
    // Tries scheduled and not yet made (the check waits for them).
    property int scheduledTries: 0
    function tryToEnd(done) {
        scheduledTries += 1
        ViewContext.later(root, function () {
            root.scheduledTries -= 1
            const c = root.controller
            if (!c) { if (done) done(); return }
            if (c.forceLayout) c.forceLayout()
            const end = root.maxExtent()
            if (c.contentY === end) { if (done) done(); return }
            if (done) root._pending.push(done)
            anim.to = end
            anim.restart()
        })
    }
    function fastToEnd() {
        _fastToEnd = true
        tryToEnd(function () { root._fastToEnd = false })
    }

    NumberAnimation {
        id: anim
        target: root.controller
        property: "contentY"
        duration: 200
        easing.type: Easing.BezierSpline
        easing.bezierCurve: Curves.easeOut
        onStopped: {
            const list = root._pending
            root._pending = []
            for (const f of list) f()
        }
    }

    Connections {
        target: root.controller
        function onMovementStarted() { if (!root._fastToEnd) root.cancelToEnd() }
    }
}
