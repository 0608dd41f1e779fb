import QtQuick
import Pelko

// Why a recorded hotkey was not stored.
CommonDialog {
    id: tip
    objectName: "hotKeyTip"
    property string message: ""
    title: L10n.tip
    actions: [
        TextButton { objectName: "tipConfirmButton"; text: L10n.confirm; onClicked: tip.done(true) }
    ]
    Text {
        objectName: "hotKeyTipText"
        width: tip.box.width
        text: tip.message
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Theme.labelLarge
        color: Theme.scheme.onSurface
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Accessible.ignored: !visible || text === ""
    }
}
