import QtQuick
import Pelko
import Pelko.App

// A key as the hotkey page shows it: its label on a bordered card. A filled
// card takes the dialog's own colour, and the key would read as plain text.
CommonCard {
    id: box
    objectName: "keyboardKeyBox"
    required property string label
    type: "plain"
    accessibleName: label
    // A card takes the width it is given; this one is as wide as its key.
    implicitWidth: keyLabel.implicitWidth
    implicitHeight: keyLabel.implicitHeight
    Text {
        id: keyLabel
        leftPadding: 12
        rightPadding: 12
        topPadding: 12
        bottomPadding: 12
        text: box.label
        textFormat: Text.PlainText
        font.pixelSize: 16
        color: Theme.scheme.onSurface
    }
}
