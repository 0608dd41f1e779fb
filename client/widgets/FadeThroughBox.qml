import QtQuick
import Pelko

// Swaps content with a fade-through: the old fades out, then the new fades in
// while growing slightly. Assign `current` a new component to swap. The box
// takes the size of the content it shows (the incoming one during a swap).
Item {
    id: root
    property Component current
    property int alignment: Qt.AlignLeft | Qt.AlignVCenter
    // The loader holding the shown content; the other one holds the outgoing.
    property Loader _shown: a
    readonly property Loader _other: _shown === a ? b : a
    implicitWidth: _shown.item ? (_shown.item as Item).implicitWidth : 0
    implicitHeight: Math.max(_shown.item ? (_shown.item as Item).implicitHeight : 0,
                             swap.running && _other.item ? (_other.item as Item).implicitHeight : 0)

    readonly property bool swapping: swap.running
    property Loader _outgoing: null
    function _dropOutgoing() { if (_outgoing) _outgoing.sourceComponent = null }
    property bool _complete: false
    Component.onCompleted: {
        a.sourceComponent = current
        _complete = true
    }
    onCurrentChanged: {
        if (!_complete) return
        const incoming = _other
        const outgoing = _shown
        _outgoing = outgoing
        incoming.sourceComponent = current
        outgoing.z = 0
        incoming.z = 1
        fadeOut.target = outgoing
        fadeIn.target = incoming
        grow.target = incoming
        incoming.opacity = 0
        _shown = incoming
        swap.restart()
    }

    Loader { id: a; anchors.fill: parent }
    Loader { id: b; anchors.fill: parent; opacity: 0 }

    // 300 ms: out over the first 90, in over the remaining 210 from 92 % scale.
    SequentialAnimation {
        id: swap
        NumberAnimation {
            id: fadeOut
            property: "opacity"
            to: 0
            duration: 90
            easing.type: Easing.BezierSpline
            easing.bezierCurve: Curves.fastOutSlowIn
        }
        ParallelAnimation {
            NumberAnimation {
                id: fadeIn
                property: "opacity"
                from: 0
                to: 1
                duration: 210
                easing.type: Easing.BezierSpline
                easing.bezierCurve: Curves.fastOutSlowIn
            }
            NumberAnimation {
                id: grow
                property: "scale"
                from: 0.92
                to: 1
                duration: 210
                easing.type: Easing.BezierSpline
                easing.bezierCurve: Curves.fastOutSlowIn
            }
        }
        ScriptAction { script: root._dropOutgoing() }
    }
}
