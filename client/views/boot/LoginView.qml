import QtQuick
import QtQuick.Controls.Basic as C
import Pelko
import Pelko.App

// Sign-in with e-mail and password; a successful sign-in runs the success
// action the model was made with.
Rectangle {
    id: root
    objectName: "loginView"
    required property LoginModel model
    color: Theme.scheme.surface

    Column {
        anchors.centerIn: parent
        width: Math.min(360, root.width - 48)
        spacing: 16
        AppIcon {
            width: 72
            height: 72
            anchors.horizontalCenter: parent.horizontalCenter
        }
        Text {
            objectName: "loginTitle"
            width: parent.width
            text: L10n.appBrand
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            font: Theme.headlineSmall
            color: Theme.scheme.onSurface
        }
        C.TextField {
            id: email
            objectName: "loginEmail"
            width: parent.width
            placeholderText: "E-mail"
            inputMethodHints: Qt.ImhEmailCharactersOnly
            color: Theme.scheme.onSurface
            placeholderTextColor: Theme.scheme.onSurfaceVariant
            background: Rectangle { radius: 8; color: Theme.scheme.surfaceContainerHighest }
        }
        C.TextField {
            id: password
            objectName: "loginPassword"
            width: parent.width
            placeholderText: "Password"
            echoMode: TextInput.Password
            color: Theme.scheme.onSurface
            placeholderTextColor: Theme.scheme.onSurfaceVariant
            background: Rectangle { radius: 8; color: Theme.scheme.surfaceContainerHighest }
            onAccepted: root.model.signIn(email.text, password.text)
        }
        Text {
            objectName: "loginError"
            width: parent.width
            visible: root.model.error.length > 0
            text: root.model.error
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Theme.bodySmall
            color: Theme.scheme.error
        }
        FilledButton {
            objectName: "loginSubmit"
            width: parent.width
            enabled: !root.model.busy && email.text.length > 0 && password.text.length > 0
            text: "Log in"
            onClicked: root.model.signIn(email.text, password.text)
        }
    }
}
