import QtQuick
import Pelko
import QtQuick.Templates as T

T.AbstractButton {
    id: root
    property string iconName: ""
    property color iconColor: Theme.scheme.onSurfaceVariant
    implicitWidth: 40
    implicitHeight: 40
    background: Rectangle { radius: width / 2; color: root.iconColor; opacity: root.down ? 0.1 : root.hovered ? 0.08 : 0 }
    contentItem: Icon { name: root.iconName; size: 24; color: root.iconColor }
}
