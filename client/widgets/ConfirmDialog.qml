import QtQuick
import Pelko

// Asks to confirm `message`: closes with true on confirm, false on cancel
// (and nothing when dismissed).
CommonDialog {
    id: confirm
    property string message: ""
    title: L10n.tip
    actions: [
        TextButton { objectName: "cancelButton"; text: L10n.cancel; onClicked: confirm.done(false) },
        TextButton { objectName: "confirmButton"; text: L10n.confirm; onClicked: confirm.done(true) }
    ]
    Text {
        width: confirm.box.width
        text: confirm.message
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Theme.labelLarge
        color: Theme.scheme.onSurface
    }
}
