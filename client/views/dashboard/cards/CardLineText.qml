import QtQuick
import Pelko

// The body line of a one-row status card: one line, cut with a tooltip.
// With `fromLine` it shows the text its CardLine holds.
TooltipText {
    id: root
    property bool fromLine: false
    readonly property CardLine line: parent ? parent.parent as CardLine : null
    width: parent ? parent.width : implicitWidth
    height: parent ? parent.height : implicitHeight
    text: fromLine && line ? line.lineText : ""
    verticalAlignment: Text.AlignVCenter
    font.family: Theme.bodyMedium.family
    font.weight: Theme.bodyMedium.weight
    font.pixelSize: Theme.bodyMedium.pixelSize + 1
    color: ColorExt.opacity80(Theme.scheme.onSurface)
}
