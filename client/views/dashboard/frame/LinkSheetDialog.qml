import QtQuick
import Pelko
import Pelko.App

// A link to take along: its QR code on white (in every theme, for a phone's
// camera), the link as selectable text, an optional note; copy (when offered)
// at the left, open in the browser at the right.
CommonDialog {
    id: dialog
    objectName: "linkSheetDialog"
    required property DashboardFrameModel frame
    required property string iconName
    required property string link
    property string subtitle: ""
    property bool canCopy: false
    Accessible.name: title
    Accessible.ignored: !visible

    Column {
        width: dialog.box.width
        spacing: 12
        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: dialog.iconName
            size: 28
            color: Theme.scheme.primary
        }
        QrCode {
            objectName: "linkQrCode"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 168
            height: 168
            text: dialog.link
            Accessible.role: Accessible.Graphic
            Accessible.name: dialog.link
            Accessible.ignored: !visible
        }
        TextEdit {
            objectName: "linkText"
            width: parent.width
            text: dialog.link
            textFormat: TextEdit.PlainText
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.WrapAnywhere
            horizontalAlignment: TextEdit.AlignHCenter
            font: Theme.bodyMedium
            color: Theme.scheme.onSurface
            selectionColor: Theme.scheme.primaryContainer
            selectedTextColor: Theme.scheme.onPrimaryContainer
        }
        Text {
            objectName: "linkSubtitle"
            visible: dialog.subtitle !== ""
            width: parent.width
            text: dialog.subtitle
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font: Theme.bodySmall
            color: Theme.scheme.onSurfaceVariant
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.ignored: !visible || text === ""
        }
    }
    actions: [
        Item {
            id: actionsRow
            width: dialog.box.width
            // Side by side where both fit (large text may make them too wide
            // for one line); else open in the browser goes below copy.
            readonly property bool oneLine: !copyButton.visible
                                            || copyButton.implicitWidth + openButton.implicitWidth + 8 <= width
            height: oneLine ? 40 : 88
            TextButton {
                id: copyButton
                objectName: "copyLinkButton"
                visible: dialog.canCopy
                anchors.left: parent.left
                text: "\ue14d  " + L10n.copyLink
                Accessible.name: L10n.copyLink
                Accessible.ignored: !visible
                onClicked: {
                    dialog.frame.copyLink(dialog.link)
                    copied.show()
                }
            }
            FilledButton {
                id: openButton
                objectName: "openInBrowserButton"
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                text: L10n.openInBrowser
                onClicked: {
                    dialog.frame.openLink(dialog.link)
                    dialog.done(true)
                }
            }
        }
    ]
    // The floating "Copied" note, once per press.
    Rectangle {
        id: copied
        objectName: "copiedNote"
        parent: dialog
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 72
        width: copiedText.implicitWidth + 32
        height: 36
        radius: 8
        color: Theme.scheme.inverseSurface
        opacity: 0
        visible: opacity > 0
        // Heard when it comes, as the platform's alert.
        Accessible.role: Accessible.AlertMessage
        Accessible.name: copiedText.text
        Accessible.ignored: !visible
        Text {
            id: copiedText
            anchors.centerIn: parent
            text: L10n.copied
            textFormat: Text.PlainText
            font: Theme.bodyMedium
            color: Theme.scheme.onInverseSurface
        }
        function show() { fade.restart() }
        SequentialAnimation {
            id: fade
            NumberAnimation { target: copied; property: "opacity"; to: 1; duration: 120 }
            PauseAnimation { duration: 1000 }
            NumberAnimation { target: copied; property: "opacity"; to: 0; duration: 180 }
        }
    }
}
