import QtQuick
import Pelko
import Pelko.App

// The account's open orders, shown before a new one is created: once none is
// left the page closes by itself and the purchase returns to its review.
CommonScaffold {
    id: view
    required property StoreOrdersModel orders
    objectName: "existingOrderView"
    title: L10n.existingOrderTitle
    Component.onDestruction: if (orders) { orders.closePage(false); orders.destroy() }

    Connections {
        target: view.orders
        function onOpenOrdersSettled() {
            view.orders.closePage(true)
            const navigator = ViewContext.navigatorFor(view) as Navigator
            if (navigator) navigator.popWith(true)
        }
    }

    Item {
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width, 600)
        height: parent.height
        ReadText {
            id: help
            x: 24
            y: 24
            width: parent.width - 48
            text: L10n.existingOrderHelp
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Theme.bodyMedium
            color: Theme.scheme.onSurface
        }
        StoreOrderTab {
            anchors.top: help.bottom
            anchors.topMargin: 8
            anchors.bottom: parent.bottom
            width: parent.width
            orders: view.orders
        }
    }
}
