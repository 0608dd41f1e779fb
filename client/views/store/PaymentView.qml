import QtQuick
import Pelko
import Pelko.App

// One checked-out order until it is paid: the order number to copy, the
// state once the payment is no longer awaited, the amounts, the payment site
// in a web view or as a QR code, and the buttons. The page asks the panel by
// itself (every 3 s, when the window comes back, when the site returns to an
// order page) and closes itself with true once the order is complete.
CommonScaffold {
    id: view
    required property PaymentPageModel model
    property int tab: 0
    // Minimised or hidden, not merely unfocused: the user may be paying in another window.
    readonly property bool paused: Window.window !== null
                                   && (Window.window.visibility === Window.Minimized
                                       || Window.window.visibility === Window.Hidden)
    objectName: "paymentView"
    title: L10n.orderPayment
    onPausedChanged: if (model) model.setPaused(paused)
    Component.onCompleted: {
        if (!model) return
        model.open()
        ViewContext.later(view, function () { if (view.model && view.visible) view.model.firstFrame() })
    }
    Component.onDestruction: if (model) { model.close(PaymentPageModel.ClosedOtherwise); model.destroy() }

    function leave(result: int) {
        if (view.model) view.model.close(result)
        const navigator = ViewContext.navigatorFor(view) as Navigator
        if (navigator) navigator.popWith(result === PaymentPageModel.ClosedComplete)
    }

    Connections {
        target: view.model
        function onMessage(text: string) { if (text !== "") ViewContext.showNotifier(view, text) }
        function onCompleted() { view.leave(PaymentPageModel.ClosedComplete) }
    }

    CommonTabBar {
        id: tabs
        objectName: "paymentTabs"
        x: 16
        y: 8
        width: Math.min(parent.width - 32, 420)
        height: 40
        accessibleName: L10n.orderPayment
        values: [0, 1]
        labels: [L10n.webPay, L10n.scanToPay]
        icons: ["public", "qr_code"]
        groupValue: view.tab
        thumbColor: Theme.scheme.primary
        selectedTextColor: Theme.scheme.onPrimary
        onValueChanged: (value) => view.tab = Number(value)
    }

    Column {
        id: head
        anchors.top: tabs.bottom
        anchors.topMargin: 12
        x: 16
        width: parent.width - 32
        spacing: 8
        TextEdit {
            objectName: "orderNumber"
            width: parent.width
            readOnly: true
            selectByMouse: true
            text: L10n.orderNumber(view.model ? view.model.tradeNo : "")
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.Wrap
            font: Theme.titleMedium
            color: Theme.scheme.onSurface
            selectionColor: Theme.scheme.primary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            objectName: "paymentStatus"
            width: parent.width
            visible: text !== ""
            text: view.model ? view.model.statusMessage : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Theme.bodyMedium
            color: Theme.scheme.onSurface
            // Read out when it changes.
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }
        StoreMoneyRow {
            width: parent.width
            visible: view.model !== null && view.model.walletAppliedText !== ""
            label: L10n.walletApplied
            value: view.model ? view.model.walletAppliedText : ""
        }
        StoreMoneyRow {
            width: parent.width
            visible: view.model !== null && view.model.walletAtCheckoutText !== ""
            label: L10n.walletAtCheckout
            value: view.model ? view.model.walletAtCheckoutText : ""
        }
    }
    Rectangle {
        id: band
        objectName: "amountBand"
        anchors.top: head.bottom
        anchors.topMargin: visible ? 8 : 0
        width: parent.width
        height: visible ? amount.implicitHeight + 24 : 0
        visible: view.model !== null && view.model.amountBand !== ""
        color: Theme.scheme.surfaceContainerHighest
        Text {
            id: amount
            objectName: "amountText"
            anchors.centerIn: parent
            width: parent.width - 32
            horizontalAlignment: Text.AlignHCenter
            text: view.model ? view.model.amountBand : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: Theme.bodyLarge.family
            font.pixelSize: 16
            font.weight: Font.DemiBold
            color: Theme.scheme.onSurface
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.ignored: !visible
        }
    }

    Item {
        id: tabArea
        objectName: "paymentTabArea"
        anchors.top: band.bottom
        anchors.topMargin: 8
        anchors.bottom: buttons.top
        anchors.bottomMargin: 8
        width: parent.width
        visible: view.model !== null && view.model.showsPaymentTabs
        // Kept alive while the QR tab shows, so the site does not load again.
        PaymentWebView {
            anchors.fill: parent
            visible: view.tab === 0
            model: view.model
            shown: tabArea.visible
        }
        PaymentQrTab {
            anchors.fill: parent
            visible: view.tab === 1
            url: view.model ? view.model.paymentUrl : ""
        }
    }

    Row {
        id: buttons
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        x: 16
        width: parent.width - 32
        spacing: 12
        OutlinedActionButton {
            objectName: "paymentBack"
            width: (parent.width - 12) / 2
            text: L10n.back
            onClicked: view.leave(PaymentPageModel.ClosedByBack)
        }
        FilledButton {
            objectName: "paymentCheck"
            width: (parent.width - 12) / 2
            text: view.model ? view.model.buttonLabel : ""
            onClicked: if (view.model) view.model.checkByHand()
        }
    }
}
