import QtQuick
import Pelko

// Asks to confirm `message`: closes with true on confirm, false on cancel
// (and nothing when dismissed). Without `cancelable` it only informs.
CommonDialog {
    id: confirm
    property string message: ""
    property string cancelText: L10n.cancel
    property string confirmText: L10n.confirm
    property bool cancelable: true
    // The confirming action as a filled button, for a question whose yes is
    // the act itself ("Cancel order").
    property bool confirmFilled: false
    title: L10n.tip
    actions: [
        TextButton {
            objectName: "cancelButton"
            visible: confirm.cancelable
            text: confirm.cancelText
            onClicked: confirm.done(false)
        },
        TextButton {
            objectName: "confirmButton"
            visible: !confirm.confirmFilled
            text: confirm.confirmText
            onClicked: confirm.done(true)
        },
        FilledButton {
            objectName: "confirmFilledButton"
            visible: confirm.confirmFilled
            text: confirm.confirmText
            onClicked: confirm.done(true)
        }
    ]
    Text {
        width: confirm.box.width
        text: confirm.message
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Theme.labelLarge
        color: Theme.scheme.onSurface
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Accessible.ignored: !visible || text === ""
    }
}
