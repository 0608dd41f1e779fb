import QtQuick
import Pelko
import Pelko.App

// Picks a new seed colour on the wheel: closes with the colour on confirm,
// with nothing on cancel.
CommonDialog {
    id: dialog
    objectName: "themePaletteDialog"
    property color current: Qt.rgba(0, 0, 0, 0)
    title: L10n.palette
    actions: [
        TextButton { objectName: "cancelButton"; text: L10n.cancel; onClicked: dialog.done(undefined) },
        TextButton { objectName: "confirmButton"; text: L10n.confirm; onClicked: dialog.done(dialog.current) }
    ]
    Column {
        width: dialog.box.width
        spacing: 0
        Item { width: 1; height: 8 }
        ColorPalette {
            objectName: "themePalette"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 250
            height: 250
            accessibleName: L10n.palette
            color: dialog.current
            onColorChanged: dialog.current = color
        }
        Item { width: 1; height: 24 }
        ColorSchemeBox {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 88
            primaryColor: dialog.current
        }
        Item { width: 1; height: 8 }
        ReadText {
            objectName: "themePaletteHex"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "#" + dialog.current.toString().substring(1).toUpperCase().slice(-6)
            textFormat: Text.PlainText
            font: Theme.labelLarge
            color: Theme.scheme.onSurface
        }
    }
}
