import QtQuick
import Pelko
import QtQuick.Templates as T

// Filled or, with `tonal`, tonal button.
T.Button {
    id: root
    property bool tonal: false
    // What the ring is drawn in: a tinted surface behind the button may
    // need another colour than the primary one to stand out.
    property color ringColor: Theme.scheme.primary
    Accessible.name: text
    Accessible.ignored: !visible
    // Set inside a CommonMinFilledButtonTheme.
    readonly property bool isMin: _inTheme(parent)
    function _inTheme(p) {
        for (; p; p = p.parent) if (p.minFilledButtonTheme === true) return true
        return false
    }
    leftPadding: isMin ? 8 : 16
    rightPadding: isMin ? 8 : 16
    topPadding: 0
    bottomPadding: 0
    // Compact density takes 8 off the height; the tap target is the button.
    implicitHeight: isMin ? 32 : 40
    implicitWidth: isMin ? implicitContentWidth + leftPadding + rightPadding
                         : Math.max(48, implicitContentWidth + leftPadding + rightPadding)
    readonly property color labelColor: tonal ? Theme.scheme.onSecondaryContainer : Theme.scheme.onPrimary
    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()
    Accessible.onPressAction: if (root.enabled) root.clicked()
    background: Rectangle {
        radius: UiGeometry.pillRadius(height, Screen.devicePixelRatio)
        color: root.tonal ? Theme.scheme.secondaryContainer : Theme.scheme.primary
        Rectangle { anchors.fill: parent; radius: UiGeometry.pillRadius(height, Screen.devicePixelRatio); color: root.labelColor; opacity: root.down ? 0.1 : root.hovered ? 0.08 : 0 }
        FocusRing { control: root; controlRadius: height / 2; border.color: root.ringColor }
    }
    contentItem: Text { text: root.text; textFormat: Text.PlainText; font: Theme.labelLarge
        color: root.labelColor
        horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
}
