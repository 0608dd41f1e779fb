import QtQuick
import Pelko

// What Enhanced Mode does; it changes nothing.
CommonDialog {
    id: root
    objectName: "enhancedInfoDialog"
    title: L10n.enhancedMode
    Column {
        width: root.box.width
        spacing: 12
        Icon {
            name: "shield"
            size: 32
            color: Theme.status.enhanced
        }
        Text {
            width: parent.width
            text: L10n.enhancedModeDesc
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Theme.bodyMedium
            color: Theme.scheme.onSurfaceVariant
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.ignored: !visible || text === ""
        }
    }
    actions: [
        TextButton {
            objectName: "enhancedInfoConfirm"
            text: L10n.confirm
            onClicked: root.done(true)
        }
    ]
}
