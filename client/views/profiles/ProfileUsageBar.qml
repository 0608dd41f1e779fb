import QtQuick
import Pelko

// A subscription's traffic: a bar of the used share (full when more than the
// total was used) and the line "used / total · expiry".
Column {
    id: info
    property real usage: 0
    property string text: ""
    spacing: 8
    bottomPadding: 4
    Rectangle {
        objectName: "usageTrack"
        width: parent.width
        height: 6
        radius: 3
        color: ColorExt.opacity15(Theme.scheme.primary)
        Rectangle {
            objectName: "usageBar"
            // From the start edge, so right to left it fills from the right.
            anchors.left: parent.left
            width: parent.width * Math.min(1, Math.max(0, info.usage))
            height: parent.height
            radius: 3
            color: Theme.scheme.primary
        }
    }
    Text {
        objectName: "usageText"
        width: parent.width
        horizontalAlignment: Text.AlignLeft
        text: info.text
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font: Theme.labelMedium
        color: ColorExt.opacity80(Theme.scheme.onSurface)
    }
}
