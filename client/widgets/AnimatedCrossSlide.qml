import QtQuick
import Pelko

// Switches between two children by fading and sliding them past each other,
// while the box follows the height of the child on top. Each child keeps its
// own item (and state) across switches; the one below takes no input.
Item {
    id: root
    property Item firstChild: null
    property Item secondChild: null
    // "showFirst" or "showSecond"
    property string crossSlideState: "showFirst"
    property int duration: 250

    // Progress: 0 first shown, 1 second shown.
    property real t: 0
    property bool _forward: crossSlideState === "showSecond"
    readonly property bool running: anim.running
    readonly property real firstAnimation: 1 - t
    readonly property real secondAnimation: OverlayMath.curve(Curves.easeOut, t)
    readonly property bool secondOnTop: running ? _forward : t >= 1
    readonly property Item topWrapper: secondOnTop ? secondBox : firstBox

    Component.onCompleted: {
        t = crossSlideState === "showSecond" ? 1 : 0
        _adopt()
    }
    onCrossSlideStateChanged: {
        _forward = crossSlideState === "showSecond"
        anim.to = _forward ? 1 : 0
        anim.duration = duration * Math.abs(anim.to - t)
        anim.restart()
    }
    onFirstChildChanged: _adopt()
    onSecondChildChanged: _adopt()
    function _adopt() {
        _place(firstChild, firstBox)
        _place(secondChild, secondBox)
    }
    function _place(child, box) {
        if (!child || child.parent === box) return
        child.parent = box
        child.width = Qt.binding(() => box.width)
    }

    NumberAnimation { id: anim; target: root; property: "t" }

    implicitWidth: topWrapper.implicitWidth
    implicitHeight: topWrapper.implicitHeight
    clip: true
    // The box itself changes size linearly over the same duration.
    Behavior on implicitHeight { NumberAnimation { duration: root.duration } }
    Behavior on implicitWidth { NumberAnimation { duration: root.duration } }

    Item {
        id: firstBox
        objectName: "crossSlideFirst"
        implicitWidth: root.firstChild ? root.firstChild.implicitWidth : 0
        implicitHeight: root.firstChild ? root.firstChild.implicitHeight : 0
        width: root.secondOnTop ? root.width : implicitWidth
        height: implicitHeight
        x: (root.width - width) / 2 - root.t * width
        opacity: root.firstAnimation
        z: root.secondOnTop ? 0 : 1
        enabled: !root.secondOnTop
    }
    Item {
        id: secondBox
        objectName: "crossSlideSecond"
        implicitWidth: root.secondChild ? root.secondChild.implicitWidth : 0
        implicitHeight: root.secondChild ? root.secondChild.implicitHeight : 0
        width: root.secondOnTop ? implicitWidth : root.width
        height: implicitHeight
        x: (root.width - width) / 2 + (1 - root.secondAnimation) * width
        opacity: root.secondAnimation
        z: root.secondOnTop ? 1 : 0
        enabled: root.secondOnTop
    }
}
