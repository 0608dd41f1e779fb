import QtQuick
import Pelko
import QtQuick.Templates as T

// Shows where the keyboard is: a ring just outside `control` while it has
// focus from the keyboard (Tab, arrows, a dialog's first control), never
// after a mouse press. Never inside an item whose opacity hides it at rest
// (a press tint): put it beside the tint.
Rectangle {
    id: ring
    property T.Control control: parent as T.Control
    property real controlRadius: 0
    // At a fractional pixel ratio (140 %) the software renderer drew this
    // border in pieces parted by 1 px gaps, wherever the ring stood and
    // whatever its radius: there the same ring is painted as one path.
    readonly property bool _painted: UiGeometry.fractionalRatio(Screen.devicePixelRatio)
    anchors.fill: parent
    anchors.margins: -3
    radius: controlRadius + 3
    color: "transparent"
    border.width: _painted ? 0 : 2
    border.color: Theme.scheme.primary
    visible: control !== null && control.visualFocus
    z: 100
    RoundOutline {
        anchors.fill: parent
        visible: ring._painted
        radius: ring.radius
        color: ring.border.color
        lineWidth: 2
    }
}
