import QtQuick
import Pelko

// Icon buttons inside are compact: 4 left and right, no vertical inset, icons
// of 20 that follow the text scale, a tap target no larger than the button.
Item {
    readonly property bool minIconButtonTheme: true
    implicitWidth: childrenRect.width
    implicitHeight: childrenRect.height
}
