import QtQuick
import Pelko

// The proxy-group icon shown when a group has none (or it cannot be drawn):
// a glyph of the icon font filling its square.
Text {
    objectName: "defaultTargetIcon"
    text: TargetIcon.defaultIconText()
    font.family: "Material Icons"
    font.pixelSize: Math.max(1, Math.min(width, height))
    textFormat: Text.PlainText
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    color: Theme.scheme.onSurfaceVariant
}
