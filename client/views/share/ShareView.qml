import QtQuick
import Pelko
import Pelko.App

// Invite friends: the QR code of the invitation link, the link with a copy
// button, the share actions and the message they send. A copy confirms with
// "Copied" for one second.
CommonScaffold {
    id: view
    objectName: "shareView"
    required property AppState appState
    required property string page
    required property string label
    required property ShareModel services
    readonly property ShareModel model: services
    title: L10n.share

    function copy(text: string) {
        view.model.copy(text)
        copiedNote.opacity = 1
        copiedTimer.restart()
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentHeight: column.implicitHeight + 32
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        Column {
            id: column
            width: Math.min(460, flick.width - 32)
            x: (flick.width - width) / 2
            topPadding: 16
            spacing: 20

            // Header.
            Column {
                width: column.width
                spacing: 8
                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 56
                    height: 56
                    radius: 16
                    color: Theme.scheme.primaryContainer
                    Icon {
                        anchors.centerIn: parent
                        name: "redeem"
                        size: 28
                        color: Theme.scheme.onPrimaryContainer
                    }
                }
                ReadText {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: L10n.inviteFriends
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Theme.titleLarge
                    color: Theme.scheme.onSurface
                }
                ReadText {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: L10n.shareSubtitle
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Theme.bodyMedium
                    color: Theme.scheme.onSurfaceVariant
                }
            }

            // The QR card: the white panel is what "Save QR code" stores.
            Column {
                width: column.width
                spacing: 8
                QrCode {
                    objectName: "shareQr"
                    panel: true
                    Accessible.ignored: !visible
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: implicitWidth
                    height: implicitHeight
                    text: view.model.link
                    Accessible.role: Accessible.Graphic
                    Accessible.name: L10n.scanToDownload
                }
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 6
                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "qr_code_scanner"
                        size: 18
                        color: Theme.scheme.onSurfaceVariant
                    }
                    ReadText {
                        anchors.verticalCenter: parent.verticalCenter
                        text: L10n.scanToDownload
                        textFormat: Text.PlainText
                        font: Theme.bodySmall
                        color: Theme.scheme.onSurfaceVariant
                    }
                }
            }

            // The link, with its copy button.
            Rectangle {
                width: column.width
                height: 48
                radius: 12
                color: Theme.scheme.surfaceContainerHigh
                ReadText {
                    objectName: "shareLink"
                    anchors.left: parent.left
                    anchors.leftMargin: 16
                    anchors.right: copyLink.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: view.model.link
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    horizontalAlignment: Text.AlignLeft
                    font: Theme.bodyMedium
                    color: Theme.scheme.onSurface
                }
                ShareActionButton {
                    id: copyLink
                    objectName: "shareCopyLink"
                    anchors.right: parent.right
                    anchors.rightMargin: 4
                    anchors.verticalCenter: parent.verticalCenter
                    iconName: "content_copy"
                    text: L10n.copyLink
                    // No outline inside the link's box, but the keyboard's ring.
                    background: Item { FocusRing { control: copyLink; controlRadius: 20 } }
                    onClicked: view.copy(view.model.link)
                }
            }

            // The actions, wrapping onto further lines when narrow.
            Flow {
                id: actions
                // As wide as its widest line, so the lines stand centred.
                readonly property real lineWidth: {
                    const widths = [telegram.implicitWidth, browser.implicitWidth, copyText.implicitWidth,
                                    saveQr.implicitWidth]
                    let widest = 0
                    let line = 0
                    for (const w of widths) {
                        const next = line === 0 ? w : line + actions.spacing + w
                        if (next > column.width && line > 0) {
                            widest = Math.max(widest, line)
                            line = w
                        } else {
                            line = next
                        }
                    }
                    return Math.min(column.width, Math.max(widest, line))
                }
                width: lineWidth
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 8
                ShareActionButton {
                    id: telegram
                    objectName: "shareTelegram"
                    filled: true
                    iconName: "send"
                    text: L10n.shareToTelegram
                    onClicked: view.model.openLink(view.model.telegramUrl)
                }
                ShareActionButton {
                    id: browser
                    objectName: "shareBrowser"
                    iconName: "open_in_browser"
                    text: L10n.openInBrowser
                    onClicked: view.model.openLink(view.model.link)
                }
                ShareActionButton {
                    id: copyText
                    objectName: "shareCopyText"
                    iconName: "chat_bubble_outline"
                    text: L10n.copyText
                    onClicked: view.copy(view.model.message)
                }
                ShareActionButton {
                    id: saveQr
                    objectName: "shareSaveQr"
                    iconName: "save_alt"
                    text: L10n.saveQrImage
                    onClicked: view.model.saveQr()
                }
            }

            // The message the actions send.
            Rectangle {
                width: column.width
                height: preview.implicitHeight + 32
                radius: 12
                color: Theme.scheme.surfaceContainerLow
                Icon {
                    id: quote
                    anchors.left: parent.left
                    anchors.leftMargin: 16
                    anchors.top: parent.top
                    anchors.topMargin: 16
                    name: "format_quote"
                    size: 20
                    color: Theme.scheme.primary
                }
                ReadText {
                    id: preview
                    objectName: "shareMessage"
                    anchors.left: quote.right
                    anchors.leftMargin: 8
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.top: parent.top
                    anchors.topMargin: 16
                    text: view.model.message
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignLeft
                    font: Theme.bodyMedium
                    color: Theme.scheme.onSurfaceVariant
                }
            }
        }
    }

    // "Copied", floating for one second after a copy.
    Rectangle {
        id: copiedNote
        objectName: "shareCopied"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        width: copiedText.implicitWidth + 32
        height: 36
        radius: 8
        color: Theme.scheme.inverseSurface
        opacity: 0
        visible: opacity > 0
        Text {
            id: copiedText
            anchors.centerIn: parent
            text: L10n.copied
            textFormat: Text.PlainText
            font: Theme.bodyMedium
            color: Theme.scheme.onInverseSurface
        }
        Timer {
            id: copiedTimer
            interval: 1000
            onTriggered: copiedNote.opacity = 0
        }
    }
}
