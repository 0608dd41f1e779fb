import QtQuick
import Pelko

// The offer of a newer client: the version, the release notes and, for a
// required update, the note that it is required. Closes with true for
// "Update now" and false for "Later" (which a required update does not have).
CommonDialog {
    id: offer
    objectName: "updateOfferDialog"
    property string message: ""
    property string confirmText: ""
    property string cancelText: ""
    property bool hasCancel: true
    actions: [
        TextButton {
            objectName: "updateLater"
            visible: offer.hasCancel
            text: offer.cancelText
            onClicked: offer.done(false)
        },
        TextButton {
            objectName: "updateNow"
            text: offer.confirmText
            onClicked: offer.done(true)
        }
    ]
    Text {
        objectName: "updateOfferText"
        width: offer.box.width
        text: offer.message
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Theme.bodyMedium
        color: Theme.scheme.onSurfaceVariant
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Accessible.ignored: !visible || text === ""
    }
}
