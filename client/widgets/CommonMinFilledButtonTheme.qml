import QtQuick
import Pelko

// Filled buttons inside are compact: 8 left and right, no vertical inset, a
// tap target no larger than the button.
Item {
    readonly property bool minFilledButtonTheme: true
    implicitWidth: childrenRect.width
    implicitHeight: childrenRect.height
}
