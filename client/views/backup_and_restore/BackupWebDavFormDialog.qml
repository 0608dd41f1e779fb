import QtQuick
import Pelko
import Pelko.App

// The WebDAV target: address, account and password, checked when saved.
// Opened with a copy of the current target, or with none to bind one; Delete
// is offered only for a target that exists.
CommonDialog {
    id: root
    objectName: "webDavForm"
    required property BackupRestoreModel model
    // {uri, user, password}, or an empty map for a new target.
    property var target: ({})
    readonly property bool editing: target.uri !== undefined
    property bool passwordHidden: true
    title: L10n.webDAVConfiguration

    function submit() {
        const errors = root.model.check(address.text, account.text, password.text)
        address.errorText = errors[0]
        account.errorText = errors[1]
        password.errorText = errors[2]
        if (root.model.saveTarget(address.text, account.text, password.text)) root.done(true)
    }
    function remove() {
        root.model.deleteTarget()
        root.done(true)
    }

    actions: [
        TextButton { objectName: "webDavDelete"; visible: root.editing; text: L10n.delete; onClicked: root.remove() },
        TextButton { objectName: "webDavSave"; text: L10n.save; onClicked: root.submit() }
    ]

    Column {
        width: root.box.width
        topPadding: 8
        spacing: 16
        BackupFormField {
            id: address
            objectName: "webDavAddress"
            width: parent.width
            label: L10n.address
            helper: L10n.addressHelp
            iconName: "link"
            text: root.target.uri || ""
            field.inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
            field.focus: true
        }
        BackupFormField {
            id: account
            objectName: "webDavAccount"
            width: parent.width
            label: L10n.account
            iconName: "account_circle"
            text: root.target.user || ""
            field.inputMethodHints: Qt.ImhNoAutoUppercase
        }
        BackupFormField {
            id: password
            objectName: "webDavPassword"
            width: parent.width
            label: L10n.password
            iconName: "password"
            text: root.target.password || ""
            echoMode: root.passwordHidden ? TextInput.Password : TextInput.Normal
            field.inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
            IconButton {
                objectName: "webDavPasswordEye"
                iconName: root.passwordHidden ? "visibility" : "visibility_off"
                // Named for what a press does, not for its picture.
                text: root.passwordHidden ? L10n.showPassword : L10n.hidePassword
                onClicked: root.passwordHidden = !root.passwordHidden
            }
        }
    }
}
