import QtQuick
import Pelko

// Its content ignores the pointer while inactive.
Item {
    id: root
    property bool active: true
    default property alias content: holder.data
    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height
    Item { id: holder; anchors.fill: parent; enabled: root.active }
}
