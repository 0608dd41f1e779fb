import QtQuick
import Pelko

// Swaps content with a fade-through: the old fades out, then the new fades in
// while growing slightly. Assign `current` a new component to swap.
Item {
    id: root
    property Component current
    property int alignment: Qt.AlignLeft | Qt.AlignVCenter
    implicitWidth: (a.item ? a.item.implicitWidth : 0)
    implicitHeight: Math.max(a.item ? a.item.implicitHeight : 0, b.item ? b.item.implicitHeight : 0)
    property bool _useA: true

    onCurrentChanged: {
        const incoming = _useA ? b : a
        const outgoing = _useA ? a : b
        incoming.sourceComponent = current
        outgoing.z = 0; incoming.z = 1
        fadeOut.target = outgoing
        fadeIn.target = incoming
        incoming.opacity = 0
        swap.restart()
        _useA = !_useA
    }

    Loader { id: a; sourceComponent: root.current; anchors.fill: parent }
    Loader { id: b; anchors.fill: parent; opacity: 0 }

    // 300 ms: out over the first 90, in over the remaining 210 from 92 % scale.
    SequentialAnimation {
        id: swap
        NumberAnimation { id: fadeOut; property: "opacity"; to: 0; duration: 90
            easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.fastOutSlowIn }
        ParallelAnimation {
            NumberAnimation { id: fadeIn; property: "opacity"; from: 0; to: 1; duration: 210
                easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.fastOutSlowIn }
            NumberAnimation { target: fadeIn.target; property: "scale"; from: 0.92; to: 1; duration: 210
                easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.fastOutSlowIn }
        }
        ScriptAction { script: { if (fadeOut.target) fadeOut.target.sourceComponent = null } }
    }
}
