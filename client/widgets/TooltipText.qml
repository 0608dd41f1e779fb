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
        id: tip
        objectName: "tooltip"
        parent: root
        visible: root.isCut && hover.hovered
        text: root.text
        y: -height - 4
        // The style's own content reads markup: a node name or an address
        // from outside must stay text, and fetch nothing.
        contentItem: Text {
            text: tip.text
            font: tip.font
            wrapMode: Text.Wrap
            color: tip.palette.toolTipText
            textFormat: Text.PlainText
        }
    }
}
