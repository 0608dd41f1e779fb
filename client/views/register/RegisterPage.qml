import QtQuick
import Pelko
import Pelko.App

// The register screen, opened from the sign-in screen: e-mail, e-mail code
// (with its wait before a new one), password twice and the optional invite
// code; while a guest session is held it binds that guest instead. The strip
// along the top moves the window.
Rectangle {
    id: page
    objectName: "registerPage"
    required property RegisterScreenModel model
    property bool passwordHidden: true
    signal closed()
    gradient: Gradient {
        GradientStop { position: 0; color: Theme.scheme.surface }
        GradientStop { position: 1; color: Theme.scheme.surfaceContainerLow }
    }
    Component.onCompleted: page.model.start()
    function submit() {
        page.model.submit(email.text, code.text, password.text, confirm.text, invite.text)
    }
    Connections {
        target: page.model
        function onMessage(text: string) { note.show(text, Theme.scheme.inverseSurface) }
        function onCloseRequested() { page.closed() }
    }
    // Keys and clicks stay on this page, not the sign-in page under it.
    MouseArea { anchors.fill: parent }
    Keys.onEscapePressed: page.closed()

    Flickable {
        anchors.fill: parent
        contentHeight: Math.max(height, column.implicitHeight + 96)
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        Column {
            id: column
            width: Math.min(380, page.width - 48)
            anchors.horizontalCenter: parent.horizontalCenter
            y: Math.max(56, (parent.height - implicitHeight) / 2)
            spacing: 16
            Item {
                width: 76
                height: 76
                anchors.horizontalCenter: parent.horizontalCenter
                Repeater {
                    model: 4
                    Rectangle {
                        required property int index
                        x: -index * 2
                        y: 4 - index
                        width: 76 + index * 4
                        height: width
                        radius: UiGeometry.pillRadius(width, Screen.devicePixelRatio)
                        color: "black"
                        opacity: 0.05
                    }
                }
                AppIcon { anchors.fill: parent }
            }
            Text {
                objectName: "registerTitle"
                width: parent.width
                text: L10n.registerAction + " " + L10n.appBrand
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                font.family: Theme.headlineSmall.family
                font.pixelSize: Theme.headlineSmall.pixelSize
                font.bold: true
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 12
                maximumLineCount: 1
                color: Theme.scheme.onSurface
            }
            Rectangle {
                width: parent.width
                height: fields.implicitHeight
                radius: 14
                color: Theme.scheme.surfaceContainerHighest
                Column {
                    id: fields
                    width: parent.width
                    AccountField {
                        id: email
                        objectName: "registerEmail"
                        width: parent.width
                        iconName: "mail_outline"
                        hint: L10n.emailLabel
                        field.inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                        field.focus: true
                    }
                    Rectangle { width: parent.width; height: 1; color: Theme.scheme.outlineVariant }
                    AccountField {
                        id: code
                        objectName: "registerCode"
                        width: parent.width
                        iconName: "verified_user"
                        hint: L10n.emailCode
                        field.inputMethodHints: Qt.ImhDigitsOnly
                        TextButton {
                            objectName: "registerSendCode"
                            text: page.model.countdown > 0 ? page.model.countdown + "s" : L10n.sendCode
                            enabled: !page.model.sendingCode && page.model.countdown === 0
                            contentColor: enabled ? Theme.scheme.primary : Theme.scheme.onSurfaceVariant
                            onClicked: page.model.sendCode(email.text)
                        }
                    }
                    Rectangle { width: parent.width; height: 1; color: Theme.scheme.outlineVariant }
                    AccountField {
                        id: password
                        objectName: "registerPassword"
                        width: parent.width
                        iconName: "lock_outline"
                        hint: L10n.password
                        hidden: page.passwordHidden
                        IconButton {
                            objectName: "registerPasswordEye"
                            iconName: page.passwordHidden ? "visibility_off" : "visibility"
                            // Named for what a press does.
                            text: page.passwordHidden ? L10n.showPassword : L10n.hidePassword
                            onClicked: page.passwordHidden = !page.passwordHidden
                        }
                    }
                    Rectangle { width: parent.width; height: 1; color: Theme.scheme.outlineVariant }
                    AccountField {
                        id: confirm
                        objectName: "registerConfirm"
                        width: parent.width
                        iconName: "enhanced_encryption"
                        hint: L10n.confirmPassword
                        hidden: true
                    }
                    Rectangle { width: parent.width; height: 1; color: Theme.scheme.outlineVariant }
                    AccountField {
                        id: invite
                        objectName: "registerInvite"
                        width: parent.width
                        iconName: "card_giftcard"
                        hint: L10n.inviteCodeOptional
                        onAccepted: page.submit()
                    }
                }
            }
            AccountButton {
                objectName: "registerSubmit"
                width: parent.width
                text: L10n.registerAction
                busy: page.model.busy
                enabled: !page.model.busy
                onClicked: page.submit()
            }
        }
    }
    MouseArea {
        objectName: "registerDragStrip"
        anchors.left: parent.left
        anchors.right: parent.right
        height: 48
        onPressed: page.Window.window.startSystemMove()
    }
    TextButton {
        objectName: "registerBack"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.margins: 4
        // The chevron points back along the reading direction.
        text: (page.LayoutMirroring.enabled ? "› " : "‹ ") + L10n.back
        onClicked: page.closed()
    }
    FloatingNote {
        id: note
        duration: 3000
    }
}
