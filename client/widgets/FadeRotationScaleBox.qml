import QtQuick
import Pelko

// Swaps floating buttons with a fade, turn and scale. The same component again
// does not animate.
Item {
    id: root
    property Component current
    implicitWidth: Math.max(a.implicitWidth, b.implicitWidth)
    implicitHeight: Math.max(a.implicitHeight, b.implicitHeight)
    property bool _useA: true
    property Component _shown

    // The outgoing child leaves for good once its turn has run down.
    function _dropLeaving() {
        for (const l of [a, b]) if (l !== (_useA ? a : b) && l.v === 0) l.sourceComponent = null
    }
    function _apply(loader, v) {
        loader.rotation = (0.8 + 0.2 * v) * 360
        loader.opacity = 0.6 + 0.4 * v
        loader.scale = v
    }

    Component.onCompleted: { a.sourceComponent = current; _shown = current }
    onCurrentChanged: {
        if (current === _shown) return
        _shown = current
        const incoming = _useA ? b : a
        const outgoing = _useA ? a : b
        incoming.sourceComponent = current
        incoming.z = 1; outgoing.z = 0
        inAnim.target = incoming; outAnim.target = outgoing
        inAnim.restart(); outAnim.restart()
        _useA = !_useA
    }

    component Turning: Loader {
        property real v: 1
        anchors.centerIn: parent
        onVChanged: root._apply(this, v)
    }
    Turning { id: a }
    Turning { id: b; v: 0 }

    NumberAnimation { id: inAnim; property: "v"; from: 0; to: 1; duration: 300
        easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.easeOutBack }
    NumberAnimation { id: outAnim; property: "v"; from: 1; to: 0; duration: 300
        easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.easeInBack
        onFinished: root._dropLeaving() }
}
