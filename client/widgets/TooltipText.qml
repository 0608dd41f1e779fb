import QtQuick
import Pelko
import QtQuick.Controls.Basic

// A one-style text that offers its whole string as a tooltip only when it is
// cut in the width it gets.
Text {
    id: root
    elide: Text.ElideRight
    maximumLineCount: 1
    textFormat: Text.PlainText
    readonly property bool isCut: ColorExt.isCut(width, _metrics.advanceWidth)
    TextMetrics { id: _metrics; font: root.font; text: root.text }
    HoverHandler { id: hover; enabled: root.isCut }
    ToolTip {
        objectName: "tooltip"
        parent: root
        visible: root.isCut && hover.hovered
        text: root.text
        y: -height - 4
    }
}
