import QtQuick
import Pelko

// The loading indicator of a status card's body line, in a square inset by 2
// at the line's start. The line's loader stretches this item to the whole
// line: the square comes from its height, or the star is drawn as a blade.
Item {
    implicitWidth: parent ? parent.height : 22
    implicitHeight: implicitWidth
    width: implicitWidth
    height: implicitHeight
    CommonCircleLoading {
        anchors.left: parent.left
        anchors.leftMargin: 2
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(parent.width, parent.height) - 4
        height: width
    }
}
