import QtQuick
import QtQuick.Controls.Basic as C
import Pelko
import Pelko.App

// The sign-in screen shown while nobody is signed in: e-mail and password,
// the remembered sign-in, the guest trial, the language; the device-limit
// dialog, the repair's progress and the connection-trouble dialog when the
// model asks for them. Its texts from the server are plain text.
Rectangle {
    id: page
    objectName: "loginPage"
    required property LoginServices services
    readonly property LoginScreenModel model: services.login
    property bool passwordHidden: true
    // Once a page stands over the sign-in (register, recovery, diagnostics),
    // the sign-in's controls leave the screen reader's tree and the Tab
    // chain; they stay drawn while a page slides in or out over them.
    readonly property bool covered: registerLoader.status === Loader.Ready || (pages.depth > 1 && !pages.busy)
    gradient: Gradient {
        GradientStop { position: 0; color: Theme.scheme.surface }
        GradientStop { position: 1; color: Theme.scheme.surfaceContainerLow }
    }
    // The e-mail field takes the keyboard itself: the root view's loader
    // hands none to the page it makes, so a declared focus alone left the
    // first keys typed going nowhere.
    Component.onCompleted: {
        page.model.start()
        email.field.forceActiveFocus(Qt.OtherFocusReason)
    }

    function _host(): DialogHost { return ViewContext.dialogHostFor(page) as DialogHost }
    // The pages the sign-in screen opens go over it on its own navigator.
    function openDiagnostics() {
        if (page.services.diagnostics && pages.depth === 1)
            pages.open(Qt.resolvedUrl("SystemDiagnosticsView.qml"), { services: page.services.diagnostics }, null)
    }
    function openRescue() {
        if (page.services.rescue && pages.depth === 1)
            pages.open(Qt.resolvedUrl("RescueImportView.qml"), { services: page.services.rescue }, null)
    }
    function signIn() { page.model.login(email.text, password.text) }

    Connections {
        target: page.model
        function onCredentialsLoaded(address: string, secret: string) {
            email.text = address
            password.text = secret
        }
        function onMessage(text: string) { note.show(text, Theme.scheme.inverseSurface) }
        function onDeviceLimitReached() {
            const host = page._host()
            if (!host) return
            host.showCommonDialog(deviceLimitDialog, { model: page.model }, function (installId) {
                if (installId !== undefined) page.model.transfer(installId)
            })
        }
        function onRepairingChanged() { trouble.progress(page.model.repairing) }
        function onTroubleNeeded() { trouble.show() }
    }

    Flickable {
        id: content
        objectName: "loginContent"
        anchors.fill: parent
        // The band the note floats in (24 above the window's bottom) stays
        // free of the page's controls, so a note never covers one (the
        // recovery link sat under it); no wider, or at the window's default
        // size the band hid the recovery link instead.
        anchors.bottomMargin: note.implicitHeight + 24 + 8
        visible: !page.covered
        contentHeight: Math.max(height, column.implicitHeight + 2 * column.edge)
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        // Larger text makes the page longer than the window: the thumb stays
        // on screen, so what lies below is not hidden.
        C.ScrollBar.vertical: CommonScrollBar { thumbVisibility: content.contentHeight > content.height }
        Column {
            id: column
            // Room kept above and below the column.
            readonly property real edge: 24
            width: Math.min(380, page.width - 48)
            anchors.horizontalCenter: parent.horizontalCenter
            y: Math.max(edge, (parent.height - implicitHeight) / 2)
            spacing: 16
            Item {
                objectName: "loginLogo"
                width: 92
                height: 92
                anchors.horizontalCenter: parent.horizontalCenter
                // A soft shadow under the round icon.
                Repeater {
                    model: 4
                    Rectangle {
                        required property int index
                        x: -index * 2
                        y: 4 - index
                        width: 92 + index * 4
                        height: width
                        radius: UiGeometry.pillRadius(width, Screen.devicePixelRatio)
                        color: "black"
                        opacity: 0.05
                    }
                }
                AppIcon { anchors.fill: parent }
                // The hidden gate: nothing shows it, the logo only takes taps.
                SecretTapGate {
                    anchors.fill: parent
                    digest: page.services.gateDigest
                    onUnlocked: page.openDiagnostics()
                }
            }
            ReadText {
                objectName: "loginTitle"
                width: parent.width
                text: L10n.appBrand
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
            ReadText {
                objectName: "loginWelcome"
                width: parent.width
                text: L10n.loginWelcome
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                font: Theme.bodyMedium
                color: Theme.scheme.onSurfaceVariant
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
                        objectName: "loginEmail"
                        width: parent.width
                        iconName: "mail_outline"
                        hint: L10n.emailLabel
                        field.inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                        onAccepted: page.signIn()
                    }
                    Rectangle { width: parent.width; height: 1; color: Theme.scheme.outlineVariant }
                    AccountField {
                        id: password
                        objectName: "loginPassword"
                        width: parent.width
                        iconName: "lock_outline"
                        hint: L10n.password
                        hidden: page.passwordHidden
                        field.inputMethodHints: page.passwordHidden ? Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                                                                    : Qt.ImhNone
                        onAccepted: page.signIn()
                        IconButton {
                            objectName: "loginPasswordEye"
                            iconName: page.passwordHidden ? "visibility_off" : "visibility"
                            // Named for what a press does.
                            text: page.passwordHidden ? L10n.showPassword : L10n.hidePassword
                            onClicked: page.passwordHidden = !page.passwordHidden
                        }
                    }
                }
            }
            Item {
                width: parent.width
                height: 40
                Text {
                    anchors.left: parent.left
                    anchors.right: remember.left
                    anchors.verticalCenter: parent.verticalCenter
                    text: L10n.rememberCredentials
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: Theme.bodyMedium
                    color: Theme.scheme.onSurface
                }
                CommonSwitch {
                    id: remember
                    objectName: "loginRemember"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    value: page.model.rememberCredentials
                    accessibleName: L10n.rememberCredentials
                    onToggledTo: newValue => page.model.rememberCredentials = newValue
                }
            }
            AccountButton {
                objectName: "loginSubmit"
                width: parent.width
                text: L10n.loginButton
                busy: page.model.busy
                enabled: !page.model.busy
                onClicked: page.signIn()
            }
            TextButton {
                id: registerButton
                objectName: "loginRegister"
                anchors.horizontalCenter: parent.horizontalCenter
                text: L10n.noAccountRegister
                onClicked: {
                    registerLoader.fromKeyboard = registerButton.visualFocus
                    registerLoader.setSource("RegisterPage.qml", { model: page.services.registration })
                }
            }
            AccountButton {
                objectName: "loginGuest"
                width: parent.width
                implicitHeight: 48
                outlined: true
                text: page.model.guestText
                enabled: !page.model.busy
                onClicked: page.model.continueAsGuest()
            }
            Rectangle {
                visible: page.services.rescue !== null
                width: parent.width
                height: 1
                color: Theme.scheme.outlineVariant
            }
            TextButton {
                objectName: "loginRescue"
                visible: page.services.rescue !== null
                anchors.horizontalCenter: parent.horizontalCenter
                text: L10n.emergencyRescue
                contentItem: Row {
                    spacing: 8
                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "health_and_safety"
                        size: 18
                        color: Theme.scheme.primary
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: L10n.emergencyRescue
                        textFormat: Text.PlainText
                        font: Theme.labelLarge
                        color: Theme.scheme.primary
                    }
                }
                onClicked: page.openRescue()
            }
        }
    }
    IconButton {
        objectName: "loginLanguage"
        visible: !page.covered
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 8
        iconName: "language"
        Accessible.name: L10n.language
        C.ToolTip.visible: hovered
        C.ToolTip.text: L10n.language
        onClicked: {
            const host = page._host()
            if (host) host.showCommonDialog(languagePicker, { frame: page.services.frame })
        }
    }
    // The register screen over this one while it is open.
    Loader {
        id: registerLoader
        objectName: "registerLoader"
        anchors.fill: parent
        // Whether the page was opened from the keyboard: its first field, and
        // the button again once it closes, show where the keyboard is.
        property bool fromKeyboard: false
        // The button that opened the page is hidden under it and would keep
        // the keyboard where no one sees it.
        onLoaded: FocusTrap.focusFirstShowing(registerLoader.item, registerLoader.fromKeyboard)
    }
    Connections {
        target: page.services
        function onDiagnosticsRequested() { page.openDiagnostics() }
    }
    Navigator {
        id: pages
        objectName: "loginPages"
        anchors.fill: parent
        visible: depth > 1
        initialItem: Item {}
    }
    Connections {
        target: registerLoader.item as RegisterPage
        function onClosed() {
            registerLoader.source = ""
            registerButton.forceActiveFocus(registerLoader.fromKeyboard ? Qt.TabFocusReason : Qt.OtherFocusReason)
        }
    }
    FloatingNote {
        id: note
        duration: 3000
    }
    TroubleFlow {
        id: trouble
        trouble: page.services.trouble
        title: page.services.trouble.serverTitle
        message: page.services.trouble.serverBody
        onRetry: page.model.retryAfterRepair()
    }
    Component { id: deviceLimitDialog; DeviceLimitDialog {} }
    Component { id: languagePicker; LanguagePickerDialog {} }
}
