import QtQuick
import Pelko
import Pelko.App

// The last 30 s of upload plus download speed as a line, the newest sample
// in the header. Painted on its own layer: its repaint every second stays here.
CommonCard {
    id: root
    required property NetworkSpeedCardModel model
    readonly property real inset: 16 * Theme.mApFactor

    objectName: "networkSpeedCard"
    implicitHeight: DashboardCards.widgetHeight(2, Theme.textScaleFactor)
    accessibleName: L10n.networkSpeed
    pressAction: function () {}
    layer.enabled: true

    Item {
        id: body
        width: parent.width
        height: root.height - parent.y

        Item {
            id: header
            x: root.inset
            y: root.inset
            width: body.width - 2 * root.inset
            height: Math.max(titleRow.implicitHeight, speedText.implicitHeight)
            Row {
                id: titleRow
                spacing: 8
                width: Math.max(0, header.width - speedText.implicitWidth - 8)
                anchors.verticalCenter: parent.verticalCenter
                Icon {
                    id: speedIcon
                    name: "speed"
                    color: Theme.scheme.onSurfaceVariant
                    anchors.verticalCenter: parent.verticalCenter
                }
                TooltipText {
                    width: titleRow.width - speedIcon.width - 8
                    text: L10n.networkSpeed
                    font: Theme.titleSmall
                    color: Theme.scheme.onSurfaceVariant
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            Text {
                id: speedText
                objectName: "speedHeader"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, header.width - speedIcon.width - 8)
                elide: Text.ElideRight
                maximumLineCount: 1
                text: root.model.header
                font: Theme.bodySmall
                color: ColorExt.opacity80(Theme.scheme.onSurfaceVariant)
                textFormat: Text.PlainText
            }
        }

        // Full width inside the border; it ends where the rounded corners
        // begin, so its fill never leaves the card's shape.
        LineChart {
            objectName: "speedChart"
            x: root.borderWidth
            y: header.y + header.height + 16
            width: body.width - 2 * root.borderWidth
            height: Math.max(0, body.height - y - root.cornerRadius)
            color: Theme.scheme.primary
            duration: 0
            points: root.model.points
        }
    }
}
