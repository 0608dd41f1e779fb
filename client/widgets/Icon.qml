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
    readonly property bool pointsAlongReading: ["arrow_back", "arrow_forward", "arrow_back_ios", "arrow_forward_ios",
        "chevron_left", "chevron_right", "navigate_before", "navigate_next", "keyboard_arrow_left",
        "keyboard_arrow_right"].indexOf(name) >= 0
    readonly property bool turned: LayoutMirroring.enabled && pointsAlongReading
    transform: Scale { origin.x: icon.width / 2; xScale: icon.turned ? -1 : 1 }
}
