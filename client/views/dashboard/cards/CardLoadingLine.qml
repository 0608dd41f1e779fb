import QtQuick
import Pelko

// The loading indicator of a status card's body line, in a square inset by 2.
Item {
    implicitWidth: parent ? parent.height : 22
    implicitHeight: implicitWidth
    width: implicitWidth
    height: implicitHeight
    CommonCircleLoading {
        x: 2
        y: 2
        width: parent.width - 4
        height: parent.height - 4
    }
}
