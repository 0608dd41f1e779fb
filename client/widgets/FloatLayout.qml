import QtQuick
import Pelko

// Floats one element (normally a floating action button in a FloatWrapper)
// over the bottom-right corner of the content.
Item {
    id: root
    default property alias content: body.data
    property Item floatingChild: null
    Item { id: body; anchors.fill: parent }
    Item {
        id: floating
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        width: root.floatingChild ? root.floatingChild.implicitWidth : 0
        height: root.floatingChild ? root.floatingChild.implicitHeight : 0
    }
    onFloatingChildChanged: if (floatingChild) floatingChild.parent = floating
    Component.onCompleted: if (floatingChild) floatingChild.parent = floating
}
