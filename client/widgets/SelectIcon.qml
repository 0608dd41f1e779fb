import QtQuick
import Pelko

// The "chosen" badge: a check mark on an inversePrimary circle.
Rectangle {
    id: root
    property ColorSchemeObject scheme: Theme.scheme
    implicitWidth: 24
    implicitHeight: 24
    radius: width / 2
    color: root.scheme.inversePrimary
    Behavior on color { ColorAnimation { duration: 200 } }
    Icon { anchors.centerIn: parent; name: "check"; size: 16; color: root.scheme.onSurface }
}
