import QtQuick
import Pelko
import QtQuick.Templates as T

T.AbstractButton {
    id: root
    property string iconName: ""
    property color iconColor: Theme.scheme.onSurfaceVariant
    // Set inside a CommonMinIconButtonTheme.
    readonly property bool isMin: _inTheme(parent)
    function _inTheme(p) {
        for (; p; p = p.parent) if (p.minIconButtonTheme === true) return true
        return false
    }
    readonly property real iconSize: isMin ? 20 * Theme.apFactor : 24
    leftPadding: isMin ? 4 : 8
    rightPadding: isMin ? 4 : 8
    topPadding: isMin ? 0 : 8
    bottomPadding: isMin ? 0 : 8
    implicitWidth: isMin ? Math.max(32, iconSize + leftPadding + rightPadding) : 40
    implicitHeight: isMin ? Math.max(iconSize, 32) : 40
    // `text` is what screen readers say (the icon's name when there is none).
    Accessible.name: text !== "" ? text : iconName
    Accessible.ignored: !visible
    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()
    Accessible.onPressAction: if (root.enabled) root.clicked()
    background: Item {
        Rectangle { anchors.fill: parent; radius: UiGeometry.pillRadius(width, Screen.devicePixelRatio); color: root.iconColor
                    opacity: root.down ? 0.1 : root.hovered ? 0.08 : 0 }
        FocusRing { control: root; controlRadius: width / 2 }
    }
    contentItem: Icon { name: root.iconName; size: root.iconSize; color: root.iconColor }
}
