import QtQuick
import Pelko
import Pelko.App

// Asks whether to add the profile a link brought: the address shown as the
// characters it holds, set off underlined in the primary colour, kept whole
// on one line where it fits one. Closes with
// true on confirm, false on cancel, nothing when dismissed.
CommonDialog {
    id: dialog
    objectName: "linkConfirmDialog"
    required property string url
    required property LinkPrompts prompts
    title: prompts.title
    actions: [
        TextButton { objectName: "linkCancel"; text: L10n.cancel; onClicked: dialog.done(false) },
        TextButton { objectName: "linkConfirm"; text: L10n.confirm; onClicked: dialog.done(true) }
    ]
    Text {
        objectName: "linkConfirmText"
        width: dialog.box.width
        text: dialog.prompts.text(dialog.url, Theme.scheme.primary, font, width)
        // The address inside is escaped: markup in it stays text.
        textFormat: Text.StyledText
        wrapMode: Text.Wrap
        font: Theme.labelLarge
        color: Theme.scheme.onSurface
        Accessible.role: Accessible.StaticText
        Accessible.name: dialog.prompts.spokenText(dialog.url)
        Accessible.ignored: !visible
    }
}
