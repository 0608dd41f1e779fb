import QtQuick
import Pelko

// Keeps 16 around a floating button.
Item {
    id: root
    default property alias content: holder.data
    implicitWidth: holder.childrenRect.width + 32
    implicitHeight: holder.childrenRect.height + 32
    Item { id: holder; x: 16; y: 16; width: parent.width - 32; height: parent.height - 32 }
}
