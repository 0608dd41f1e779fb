import QtQuick
import Pelko
import Pelko.App

// A key as the hotkey page shows it: its label on a filled card.
CommonCard {
    id: box
    objectName: "keyboardKeyBox"
    required property string label
    type: "filled"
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
