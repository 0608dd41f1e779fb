import QtQuick
import Pelko

// Shrinks its content slightly while a long press is held; taps do nothing.
Item {
    id: root
    property var longPressAction: null
    default property alias content: holder.data
    property real currentScale: 1.0
    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item {
        id: holder
        anchors.fill: parent
        scale: root.currentScale
        Behavior on scale { NumberAnimation { duration: 200; easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.easeOut } }
    }
    MouseArea {
        objectName: "effectArea"
        anchors.fill: parent
        onPressAndHold: {
            root.currentScale = 0.95
            if (root.longPressAction) root.longPressAction.call(root)
        }
        onReleased: root.currentScale = 1.0
        onCanceled: root.currentScale = 1.0
    }
}
