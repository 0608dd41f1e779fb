import QtQuick
import Pelko
import Pelko.App

// Offers the repair when a gateway fetch failed: closes with a Choice,
// nothing on cancel or when dismissed. The opener runs what
// was chosen (the repair goes on after the dialog has closed).
CommonDialog {
    id: dialog
    objectName: "connectionTroubleDialog"
    enum Choice { Diagnostics, Reconnect }
    required property ConnectionTroubleModel model
    property string message: model.subBody
    title: model.subTitle
    actions: [
        TextButton {
            objectName: "troubleCancel"
            text: dialog.model.cancelText
            Accessible.name: text
            Accessible.ignored: !visible
            onClicked: dialog.done(undefined)
        },
        TextButton {
            objectName: "troubleDiagnostics"
            text: dialog.model.diagnosticsText
            Accessible.name: text
            Accessible.ignored: !visible
            onClicked: dialog.done(ConnectionTroubleDialog.Diagnostics)
        },
        FilledButton {
            objectName: "troubleReconnect"
            text: dialog.model.reconnectText
            Accessible.name: text
            Accessible.ignored: !visible
            onClicked: dialog.done(ConnectionTroubleDialog.Reconnect)
        }
    ]
    Text {
        objectName: "troubleMessage"
        width: dialog.box.width
        text: dialog.message
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Theme.bodyMedium
        color: Theme.scheme.onSurfaceVariant
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Accessible.ignored: !visible || text === ""
    }
}
