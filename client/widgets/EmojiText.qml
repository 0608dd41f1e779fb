import QtQuick
import Pelko

// Text whose emoji are drawn in the emoji font. Outside text stays text: the
// runs are escaped before they become rich text.
Text {
    property string plainText: ""
    textFormat: Text.RichText
    elide: Text.ElideNone
    clip: true
    text: ColorExt.emojiRichText(plainText, "Noto Color Emoji")
}
