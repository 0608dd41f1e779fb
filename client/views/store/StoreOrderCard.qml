import QtQuick
import Pelko
import Pelko.App

// One order: its plan (or number), state, period, total and time; an open
// order offers cancel and pay, one being provisioned only a refresh.
CommonCard {
    id: card
    required property var order
    property bool busy: false
    // The row goes (a cancelled last order) before the card does: its order
    // is then undefined, not null.
    readonly property int orderStatus: order ? order.status : StoreOrdersModel.OrderUnknown
    signal pay()
    signal cancel()
    signal refresh()
    readonly property color toneColor: [Theme.scheme.error, Theme.scheme.tertiary, Theme.scheme.onSurfaceVariant,
                                        Theme.scheme.primary][order ? order.tone : 2]
    objectName: "orderCard_" + (order ? order.position : "")
    accessibleName: order ? order.title : ""
    implicitHeight: body.implicitHeight + 32

    Column {
        id: body
        x: 16
        y: 16
        width: card.width - 32
        spacing: 8
        Item {
            width: parent.width
            height: Math.max(title.implicitHeight, chip.height)
            ReadText {
                id: title
                anchors.left: parent.left
                anchors.right: chip.left
                anchors.rightMargin: 8
                text: card.order ? card.order.title : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.family: Theme.titleMedium.family
                font.pixelSize: Theme.titleMedium.pixelSize
                font.weight: Font.Bold
                color: Theme.scheme.onSurface
            }
            Rectangle {
                id: chip
                anchors.right: parent.right
                width: chipText.implicitWidth + 20
                height: chipText.implicitHeight + 8
                radius: UiGeometry.pillRadius(height, Screen.devicePixelRatio)
                color: Qt.alpha(card.toneColor, 0.12)
                ReadText {
                    id: chipText
                    anchors.centerIn: parent
                    text: card.order ? card.order.stateLabel : ""
                    textFormat: Text.PlainText
                    font.family: Theme.labelSmall.family
                    font.pixelSize: Theme.labelSmall.pixelSize
                    font.weight: Font.Bold
                    color: card.toneColor
                }
            }
        }
        Item {
            width: parent.width
            height: Math.max(periodRow.height, total.implicitHeight)
            Row {
                id: periodRow
                anchors.left: parent.left
                spacing: 6
                Icon { name: "schedule"; size: 16; color: Theme.scheme.onSurfaceVariant; anchors.verticalCenter: parent.verticalCenter }
                ReadText {
                    anchors.verticalCenter: parent.verticalCenter
                    text: card.order ? card.order.period : ""
                    textFormat: Text.PlainText
                    font: Theme.bodyMedium
                    color: Theme.scheme.onSurface
                }
            }
            ReadText {
                id: total
                anchors.right: parent.right
                text: card.order ? card.order.total : ""
                textFormat: Text.PlainText
                font.family: Theme.titleMedium.family
                font.pixelSize: Theme.titleMedium.pixelSize
                font.weight: Font.Bold
                color: Theme.scheme.primary
            }
        }
        Row {
            spacing: 6
            Icon { name: "access_time"; size: 16; color: Theme.scheme.onSurfaceVariant; anchors.verticalCenter: parent.verticalCenter }
            ReadText {
                anchors.verticalCenter: parent.verticalCenter
                text: card.order ? card.order.time : ""
                textFormat: Text.PlainText
                font: Theme.bodySmall
                color: Theme.scheme.onSurfaceVariant
            }
        }
        ReadText {
            width: parent.width
            visible: card.orderStatus === StoreOrdersModel.OrderProvisioning
            text: L10n.processingOrderHelp
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Theme.bodySmall
            color: Theme.scheme.onSurfaceVariant
        }
        TextButton {
            objectName: "orderRefresh"
            visible: card.orderStatus === StoreOrdersModel.OrderProvisioning
            enabled: !card.busy
            text: L10n.refresh
            onClicked: card.refresh()
        }
        Row {
            width: parent.width
            spacing: 12
            visible: card.orderStatus === StoreOrdersModel.OrderPendingPayment
            OutlinedActionButton {
                objectName: "orderCancel"
                width: (parent.width - 12) / 2
                enabled: !card.busy
                text: L10n.cancelOrder
                onClicked: card.cancel()
            }
            FilledButton {
                objectName: "orderPay"
                width: (parent.width - 12) / 2
                enabled: !card.busy
                text: L10n.goToPay
                onClicked: card.pay()
            }
        }
    }
}
