import QtQuick
import Pelko
import QtQuick.Templates as T

// Filled or, with `tonal`, tonal button.
T.Button {
    id: root
    property bool tonal: false
    implicitHeight: 40
    implicitWidth: Math.max(48, label.implicitWidth + 32)
    background: Rectangle {
        radius: 20
        color: root.tonal ? Theme.scheme.secondaryContainer : Theme.scheme.primary
        Rectangle { anchors.fill: parent; radius: 20; color: label.color; opacity: root.down ? 0.1 : root.hovered ? 0.08 : 0 }
    }
    contentItem: Text { id: label; text: root.text; textFormat: Text.PlainText; font: Theme.labelLarge
        color: root.tonal ? Theme.scheme.onSecondaryContainer : Theme.scheme.onPrimary
        horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
}
