import QtQuick
import Pelko
import Pelko.App

// Asks before a device is signed out: true on the sign-out button, false on
// cancel, nothing when dismissed.
CommonDialog {
    id: dialog
    objectName: "deviceRevokeDialog"
    required property DeviceListModel model
    required property string message
    title: model.dialogTitle
    actions: [
        TextButton {
            objectName: "deviceRevokeCancel"
            text: dialog.model.cancelText
            onClicked: dialog.done(false)
        },
        FilledButton {
            objectName: "deviceRevokeConfirm"
            text: dialog.model.signOutText
            onClicked: dialog.done(true)
        }
    ]
    Text {
        objectName: "deviceRevokeText"
        width: dialog.box.width
        text: dialog.message
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Theme.bodyMedium
        color: Theme.scheme.onSurface
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Accessible.ignored: !visible || text === ""
    }
}
