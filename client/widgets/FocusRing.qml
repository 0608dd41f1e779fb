import QtQuick
import Pelko

// Shows where the keyboard is: a ring just outside `control` while it has
// focus from the keyboard (Tab), never after a mouse press.
Rectangle {
    property Item control: parent
    property real controlRadius: 0
    anchors.fill: parent
    anchors.margins: -3
    radius: controlRadius + 3
    color: "transparent"
    border.width: 2
    border.color: Theme.scheme.primary
    visible: !!control && (control.visualFocus ?? false)
    z: 100
}
