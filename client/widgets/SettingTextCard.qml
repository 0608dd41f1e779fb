import QtQuick
import Pelko

CommonCard {
    id: root
    Text {
        padding: 12
        text: root.text
        textFormat: Text.PlainText
        font: Theme.bodyMedium
        color: root.foregroundColor
    }
}
