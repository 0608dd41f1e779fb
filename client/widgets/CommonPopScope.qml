import QtQuick
import Pelko

// Guards leaving a page: the navigator never pops it directly; each back
// request asks `popAction` (which may answer later, as a promise) and the page
// leaves only on true, and only while it is still shown.
Item {
    id: root
    // function() -> bool or Promise<bool>
    property var popAction: null
    // The navigator to pop; the nearest enclosing one when not given.
    property var navigator: null
    default property alias content: holder.data
    property bool _alive: true
    Component.onDestruction: _alive = false
    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item { id: holder; anchors.fill: parent }

    function _nearestNavigator() {
        if (navigator) return navigator
        for (let p = root.parent; p; p = p.parent) if (typeof p.popWith === "function") return p
        return null
    }
    // The navigator's pop attempt: always refused here, decided by onPop.
    // A pop attempt whose answer has not come yet.
    property bool asking: false
    function tryPop() {
        const ask = popAction ? popAction : function () { return true }
        asking = true
        Promise.resolve(ask.call(root)).then(function (leave) {
            root.asking = false
            if (!leave || !root._alive) return
            const nav = root._nearestNavigator()
            if (nav) nav.popWith(undefined)
        })
        return false
    }
}
