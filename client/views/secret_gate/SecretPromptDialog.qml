import QtQuick
import QtQuick.Controls.Basic as C
import Pelko
import Pelko.App

// The hidden gate's prompt: a lock, one hidden field that takes the keyboard
// at once, "×" and the arrow. Closes with true only for the pass phrase; the
// entry goes with the dialog.
Rectangle {
    id: dialog
    objectName: "secretPrompt"
    required property SecretGateModel gate
    signal done(var result)
    function submit() { dialog.done(dialog.gate.check(entry.text)) }
    Accessible.role: Accessible.Dialog
    Accessible.name: L10n.password
    Accessible.ignored: !visible
    radius: 28
    color: Theme.scheme.surfaceContainerHigh
    implicitWidth: 312
    implicitHeight: layout.implicitHeight + 48
    Column {
        id: layout
        x: 24
        y: 24
        width: parent.width - 48
        spacing: 16
        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "lock"
            size: 28
            color: Theme.scheme.onSurfaceVariant
        }
        C.TextField {
            id: entry
            objectName: "secretPromptEntry"
            width: parent.width
            echoMode: TextInput.Password
            passwordCharacter: "•"
            inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
            color: Theme.scheme.onSurface
            selectionColor: Theme.scheme.primary
            font: Theme.bodyLarge
            Accessible.name: L10n.password
            background: Rectangle {
                radius: 8
                color: "transparent"
                border.width: entry.activeFocus ? 2 : 1
                border.color: entry.activeFocus ? Theme.scheme.primary : Theme.scheme.outline
            }
            onAccepted: dialog.submit()
        }
        Row {
            anchors.right: parent.right
            spacing: 8
            TextButton {
                objectName: "secretPromptClose"
                anchors.verticalCenter: parent.verticalCenter
                text: "×"
                Accessible.name: L10n.close
                onClicked: dialog.done(false)
            }
            RescueActionButton {
                objectName: "secretPromptSubmit"
                width: 64
                filled: true
                iconName: "arrow_forward"
                Accessible.name: L10n.confirm
                onClicked: dialog.submit()
            }
        }
    }
}
