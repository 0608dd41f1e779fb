import QtQuick
import Pelko

// A glyph of the icon font.
Text {
    id: icon
    property string name: ""
    property real size: 24
    text: name
    font.family: "Material Icons"
    font.pixelSize: size
    textFormat: Text.PlainText
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    width: size
    height: size
    // Arrows that point along the reading direction turn round where the
    // layout runs right to left; every other glyph keeps its drawing.
    readonly property bool pointsAlongReading: _alongReading(name)
    function _alongReading(glyph: string): bool {
        switch (glyph) {
        case "arrow_back": case "arrow_forward": case "arrow_back_ios": case "arrow_forward_ios":
        case "chevron_left": case "chevron_right": case "navigate_before": case "navigate_next":
        case "keyboard_arrow_left": case "keyboard_arrow_right":
            return true
        default:
            return false
        }
    }
    readonly property bool turned: LayoutMirroring.enabled && pointsAlongReading
    transform: Scale { origin.x: icon.width / 2; xScale: icon.turned ? -1 : 1 }
}
