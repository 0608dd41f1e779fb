import QtQuick
import Pelko

// A glyph of the icon font.
Text {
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
}
