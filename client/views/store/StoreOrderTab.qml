pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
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

    // The control a pay or a cancel started from: the payment page goes back
    // to it, though its card's buttons greyed out meanwhile.
    property Item actedFrom: null
    property bool actedByKeyboard: false
    property int actedIndex: -1
    // The order whose payment page was left from the keyboard: its card is
    // made anew as the orders reload, and its "Pay now" takes the keyboard
    // back from wherever the page stack put it.
    property int _payReturn: -1
    function _returnToPay() {
        if (tab._payReturn < 0) return
        const card = tab._find(tab, "orderCard_" + tab._payReturn)
        const pay = card ? tab._find(card, "orderPay") : null
        if (!pay || !pay.visible || !pay.enabled) return
        tab._payReturn = -1
        pay.forceActiveFocus(Qt.TabFocusReason)
    }
    function _find(from: Item, name: string): Item {
        if (from.objectName === name && from.visible) return from
        for (let i = 0; i < from.children.length; ++i) {
            const found = tab._find(from.children[i], name)
            if (found) return found
        }
        return null
    }
    function noteActor() {
        const focused = tab.Window.activeFocusItem
        const control = focused as T.Control
        tab.actedFrom = focused
        tab.actedByKeyboard = control !== null && control.visualFocus
    }

    // The keyboard stays in the list when the control it was on goes (a
    // busy card's buttons grey out, a cancelled order's card is made anew):
    // back to that control once it stands again, else to the tab's first one.
    property bool _keyboardInside: false
    property bool _keyboardLost: false
    function _holds(item: Item): bool {
        for (let p = item; p; p = p.parent) if (p === tab) return true
        return false
    }
    Connections {
        target: tab.Window.window
        function onActiveFocusItemChanged() {
            const now = tab.Window.activeFocusItem
            if (now && now.activeFocusOnTab) {
                // A dialog over the tab (the cancel's question) does not end
                // the wait: the keyboard comes back from it to a greyed card.
                tab._keyboardInside = tab._holds(now)
                if (tab._keyboardInside) tab._keyboardLost = false
            } else if (tab._keyboardInside && now !== tab) {
                tab._keyboardLost = true
                ViewContext.later(tab, () => tab._regainKeyboard())
            }
        }
    }
    function _regainKeyboard() {
        const now = tab.Window.activeFocusItem
        if (!tab._keyboardLost || !tab.visible || (now && now.activeFocusOnTab)) return
        const back = tab.actedFrom
        if (back && back.visible && back.enabled) {
            back.forceActiveFocus(Qt.TabFocusReason)
            return
        }
        if (FocusTrap.focusFirstShowing(tab, true) !== tab) return
        // Nothing to take it yet (every button greys out while the work
        // runs): tried again when the orders change.
        if (tab.orders && tab.orders.busy) {
            tab._keyboardLost = true
            return
        }
        // No order left with a control (the cancelled one was the last): the
        // control before the list, the tab strip.
        const near = tab.nextItemInFocusChain(false)
        if (near && near !== tab) near.forceActiveFocus(Qt.TabFocusReason)
    }

    Connections {
        target: tab.orders
        function onMessage(text: string) { if (text !== "") ViewContext.showNotifier(tab, text) }
        function onChanged() {
            if (tab._keyboardLost) ViewContext.later(tab, () => tab._regainKeyboard())
            if (tab._payReturn >= 0) ViewContext.later(tab, () => tab._returnToPay())
        }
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
            const paid = tab.actedIndex
            navigator.openFrom({ item: tab.actedFrom, byKeyboard: tab.actedByKeyboard },
                               Qt.createComponent("PaymentView.qml"), { model: page },
                               function () { if (tab.actedByKeyboard) tab._payReturn = paid })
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
        ReadText {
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
        ReadText {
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
                id: orderCard
                required property int modelData
                width: parent ? parent.width : 0
                order: tab.orders.rows[modelData]
                busy: tab.orders.busy
                onPay: {
                    tab.noteActor()
                    tab.actedIndex = orderCard.order ? orderCard.order.position : -1
                    tab.orders.payOrder(modelData)
                }
                onCancel: {
                    tab.noteActor()
                    tab.orders.cancelOrder(modelData)
                }
                onRefresh: tab.orders.fetch()
            }
        }
    }
}
