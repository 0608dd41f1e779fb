import QtQuick
import Pelko

// The "chosen" badge: a check mark on a 24-wide inversePrimary circle. Laid
// over a whole card (as a card's selected overlay) it keeps its size, centred,
// instead of stretching over the card's content.
Item {
    id: root
    property ColorSchemeObject scheme: Theme.scheme
    implicitWidth: 24
    implicitHeight: 24
    Rectangle {
        objectName: "selectIconBadge"
        anchors.centerIn: parent
        width: 24
        height: 24
        radius: 12
        color: root.scheme.inversePrimary
        Behavior on color { ColorAnimation { duration: 200 } }
        Icon { anchors.centerIn: parent; name: "check"; size: 16; color: root.scheme.onSurface }
    }
}
