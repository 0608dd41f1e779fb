import QtQuick
import Pelko
import QtQuick.Templates as T

// One segment of the outbound-mode pill, heard as a radio button that is
// checked while its mode is the current one.
T.RadioButton {
    id: root
    property bool selected: false
    // The mode decides, not the press: a press only asks for the mode.
    checked: selected
    autoExclusive: false
    onToggled: checked = Qt.binding(() => root.selected)
    property color accent: Theme.status.progress
    // The label while selected: the accent's hue, readable on its tint.
    property color accentText: Theme.status.progressText
    leftPadding: 14
    rightPadding: 14
    topPadding: 7
    bottomPadding: 7
    hoverEnabled: true
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    Accessible.name: text
    Accessible.ignored: !visible
    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()
    Accessible.onPressAction: if (root.enabled) root.clicked()
    indicator: null
    background: Rectangle {
        radius: 9
        color: root.selected ? Qt.rgba(root.accent.r, root.accent.g, root.accent.b, 0.15)
                             : Qt.rgba(root.accent.r, root.accent.g, root.accent.b, 0)
        Behavior on color {
            ColorAnimation { duration: 220; easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.easeOutCubic }
        }
        FocusRing { control: root; controlRadius: 9 }
    }
    contentItem: Text {
        text: root.text
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.family: Theme.labelLarge.family
        font.pixelSize: Theme.labelLarge.pixelSize
        font.letterSpacing: Theme.labelLarge.letterSpacing
        font.weight: root.selected ? 600 : 400
        color: root.selected ? root.accentText : Theme.scheme.onSurfaceVariant
    }
}
