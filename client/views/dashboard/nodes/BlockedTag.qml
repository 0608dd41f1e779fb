import QtQuick
import Pelko

// Stands for the delay of a node that data cannot get through.
Row {
    spacing: 6
    Rectangle { width: 6; height: 6; radius: 3; color: Theme.status.warning; anchors.verticalCenter: parent.verticalCenter }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: L10n.nodeBlockedTag
        textFormat: Text.PlainText
        font.family: Theme.labelMedium.family
        font.pointSize: 11.5 * 72 / 96
        font.weight: Font.Medium
        color: Theme.status.warningText
    }
}
