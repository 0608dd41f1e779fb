import QtQuick
import Pelko
import QtQuick.Templates as T

// Shows where the keyboard is: a ring just outside `control` while it has
// focus from the keyboard (Tab, arrows, a dialog's first control), never
// after a mouse press. Never inside an item whose opacity hides it at rest
// (a press tint): put it beside the tint.
Rectangle {
    property T.Control control: parent as T.Control
    property real controlRadius: 0
    anchors.fill: parent
    anchors.margins: -3
    radius: controlRadius + 3
    color: "transparent"
    border.width: 2
    border.color: Theme.scheme.primary
    visible: control !== null && control.visualFocus
    z: 100
}
