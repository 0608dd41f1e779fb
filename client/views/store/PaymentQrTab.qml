import QtQuick
import QtQuick.Controls.Basic
import Pelko
import Pelko.App

// The payment address as a QR code for a phone, on a white panel whatever the
// theme, so every scanner reads it.
Flickable {
    id: tab
    property string url: ""
    contentHeight: column.implicitHeight + 32
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: CommonScrollBar {}
    Column {
        id: column
        y: 16
        width: tab.width
        spacing: 12
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 240 + 32
            height: 240 + 32
            radius: 12
            color: "white"
            border.width: 1
            border.color: Theme.scheme.outlineVariant
            QrCode {
                objectName: "paymentQr"
                anchors.centerIn: parent
                width: 240
                height: 240
                text: tab.url
            }
        }
        Text {
            width: parent.width - 32
            anchors.horizontalCenter: parent.horizontalCenter
            horizontalAlignment: Text.AlignHCenter
            text: L10n.scanQrHint
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Theme.bodyMedium
            color: Theme.scheme.onSurface
        }
        Text {
            width: parent.width - 32
            anchors.horizontalCenter: parent.horizontalCenter
            horizontalAlignment: Text.AlignHCenter
            text: L10n.payAutoActivateHint
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: Theme.bodySmall.family
            font.pixelSize: 12
            color: Theme.scheme.onSurfaceVariant
        }
    }
}
