import QtQuick
import Pelko

// The lifted copy of a row dragged in a reorderable list: it grows by 2 %
// along the lift (`lift` runs 0..1).
Item {
    id: root
    property real lift: 0
    default property alias content: holder.data
    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height
    Item {
        id: holder
        anchors.fill: parent
        scale: 1 + 0.02 * OverlayMath.curve(Curves.easeInOut, root.lift)
    }
}
