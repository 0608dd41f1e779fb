pragma ComponentBehavior: Bound
import QtQuick
import Pelko
import Pelko.App

// The account's orders, ten a page; an open order is paid (through the method
// dialog and the payment page) or cancelled after a confirmation. One pay or
// cancel runs at a time: every card's buttons wait while it does.
Item {
    id: tab
    property StoreOrdersModel orders: null
    Component.onCompleted: if (orders) orders.fetch()

    readonly property Component methodDialog: Qt.createComponent("StoreMethodDialog.qml")
    readonly property Component confirmDialog: Qt.createComponent("qrc:/qt/qml/Pelko/ConfirmDialog.qml")

    Connections {
        target: tab.orders
        function onMessage(text: string) { if (text !== "") ViewContext.showNotifier(tab, text) }
        function onMethodChoiceRequested(methods: var) {
            const host = ViewContext.dialogHostFor(tab) as DialogHost
            if (!host) { tab.orders.answerMethod(-1); return }
            host.showCommonDialog(tab.methodDialog, { methods: methods }, function (row) {
                if (tab.orders) tab.orders.answerMethod(typeof row === "number" ? row : -1)
            })
        }
        function onCancelConfirmationRequested() {
            const host = ViewContext.dialogHostFor(tab) as DialogHost
            if (!host) { tab.orders.answerCancel(false); return }
            host.showCommonDialog(tab.confirmDialog, { title: L10n.cancelOrder, message: L10n.confirmCancelOrder,
                                                       confirmText: L10n.cancelOrder, confirmFilled: true },
                                  function (yes) { if (tab.orders) tab.orders.answerCancel(yes === true) })
        }
        function onPaymentRequested(page: PaymentPageModel) {
            const navigator = ViewContext.navigatorFor(tab) as Navigator
            if (!navigator) { page.close(-1); return }
            navigator.open(Qt.createComponent("PaymentView.qml"), { model: page })
        }
    }

    CommonCircleLoading {
        objectName: "ordersLoading"
        anchors.centerIn: parent
        width: 32
        height: 32
        visible: tab.orders !== null && tab.orders.loading
    }

    Column {
        objectName: "ordersError"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        spacing: 12
        visible: tab.orders !== null && !tab.orders.loading && tab.orders.error !== ""
        Text {
            width: parent.width
            text: tab.orders ? tab.orders.error : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font: Theme.bodyMedium
            color: Theme.scheme.onSurfaceVariant
        }
        TextButton {
            objectName: "ordersRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            text: L10n.refresh
            onClicked: if (tab.orders) tab.orders.fetch()
        }
    }

    Column {
        objectName: "ordersEmpty"
        anchors.centerIn: parent
        spacing: 12
        visible: tab.orders !== null && !tab.orders.loading && tab.orders.error === "" && tab.orders.rows.length === 0
        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "receipt_long"
            size: 64
            color: Theme.scheme.onSurfaceVariant
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: L10n.noOrders
            textFormat: Text.PlainText
            font: Theme.bodyLarge
            color: Theme.scheme.onSurfaceVariant
        }
        FilledButton {
            anchors.horizontalCenter: parent.horizontalCenter
            tonal: true
            text: L10n.refresh
            onClicked: if (tab.orders) tab.orders.fetch()
        }
    }

    ShopOrderList {
        objectName: "orderList"
        width: Math.min(parent.width, 760)
        height: parent.height
        anchors.horizontalCenter: parent.horizontalCenter
        visible: tab.orders !== null && !tab.orders.loading && tab.orders.error === "" && tab.orders.rows.length > 0
        rowCount: tab.orders ? tab.orders.rows.length : 0
        rowDelegate: Component {
            StoreOrderCard {
                required property int modelData
                width: parent ? parent.width : 0
                order: tab.orders.rows[modelData]
                busy: tab.orders.busy
                onPay: tab.orders.payOrder(modelData)
                onCancel: tab.orders.cancelOrder(modelData)
                onRefresh: tab.orders.fetch()
            }
        }
    }
}
