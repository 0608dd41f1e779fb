pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Pelko
import Pelko.App

// Buying one plan in three steps: the period, the review (wallet, coupon) and
// the payment method; the last step's button places the order and hands it to
// the payment page. Closes with true once an order exists, so the store shows
// its orders.
CommonScaffold {
    id: view
    required property PurchasePageModel model
    objectName: "purchaseView"
    title: model ? model.stepTitle : ""
    Component.onCompleted: if (model) model.start()
    Component.onDestruction: if (model) model.destroy()

    // The app bar's back: a step back before an order exists, else the page
    // closes; nothing while busy. The model decides.
    function goBack() { if (view.model) view.model.back() }
    // The system's back, which the page stack asks: the page closes only
    // where nothing would be lost.
    function tryPop(): bool {
        if (view.model) view.model.systemBack()
        return false
    }

    Connections {
        target: view.model
        function onMessage(text: string) { if (text !== "") ViewContext.showNotifier(view, text) }
        function onCloseRequested(orderCreated: bool) {
            const navigator = ViewContext.navigatorFor(view) as Navigator
            if (navigator) navigator.popWith(orderCreated)
        }
        function onExistingOrdersRequested(orders: StoreOrdersModel) {
            const navigator = ViewContext.navigatorFor(view) as Navigator
            if (!navigator) { orders.closePage(false); return }
            navigator.open(Qt.createComponent("ExistingOrderView.qml"), { orders: orders })
        }
        function onPaymentRequested(page: PaymentPageModel) {
            const navigator = ViewContext.navigatorFor(view) as Navigator
            if (!navigator) { page.close(-1); return }
            navigator.open(Qt.createComponent("PaymentView.qml"), { model: page })
        }
        function onChanged() { if (view.model && view.model.step !== scroller.shownStep) scroller.showStep() }
    }

    Item {
        id: column
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width, 600)
        height: parent.height

        Row {
            id: progress
            objectName: "purchaseProgress"
            x: 16
            y: 8
            width: parent.width - 32
            spacing: 8
            readonly property var titles: [L10n.selectPeriod, L10n.checkoutReview, L10n.paymentMethod]
            Repeater {
                model: 3
                delegate: Rectangle {
                    required property int index
                    width: (progress.width - 16 - 8 - stepCount.implicitWidth) / 3
                    height: 4
                    radius: 2
                    anchors.verticalCenter: parent.verticalCenter
                    color: view.model && index <= view.model.step ? Theme.scheme.primary
                                                                   : Theme.scheme.surfaceContainerHighest
                    Accessible.role: Accessible.StaticText
                    Accessible.name: progress.titles[index]
                    Accessible.selected: view.model !== null && view.model.step === index
                }
            }
            ReadText {
                id: stepCount
                text: (view.model ? view.model.step + 1 : 1) + " / 3"
                textFormat: Text.PlainText
                font: Theme.labelMedium
                color: Theme.scheme.onSurfaceVariant
            }
        }

        Flickable {
            id: scroller
            property int shownStep: 0
            objectName: "checkout-step-" + shownStep
            anchors.top: progress.bottom
            anchors.topMargin: 8
            anchors.bottom: bottomBar.top
            width: parent.width
            contentHeight: stepLoader.height + 32
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: CommonScrollBar {}
            function showStep() {
                // A step that hides keeps the keyboard it had, on no control:
                // the step shown takes it (or the button that moves on).
                const focused = view.Window.activeFocusItem
                let held = false
                for (let p = focused; p; p = p.parent) if (p === stepLoader) held = true
                const byKeyboard = held && (focused as T.Control) !== null && (focused as T.Control).visualFocus
                shownStep = view.model ? view.model.step : 0
                contentY = 0
                if (!held) return
                const steps = [periodStep, reviewStep, paymentStep]
                if (FocusTrap.focusFirstShowing(steps[shownStep], byKeyboard) === steps[shownStep])
                    primary.forceActiveFocus(byKeyboard ? Qt.TabFocusReason : Qt.OtherFocusReason)
            }
            Item {
                id: stepLoader
                x: 16
                y: 8
                width: scroller.width - 32
                height: periodStep.visible ? periodStep.implicitHeight
                        : reviewStep.visible ? reviewStep.implicitHeight : paymentStep.implicitHeight
                PurchasePeriodStep {
                    id: periodStep
                    width: parent.width
                    visible: scroller.shownStep === 0
                    model: view.model
                }
                PurchaseReviewStep {
                    id: reviewStep
                    width: parent.width
                    visible: scroller.shownStep === 1
                    model: view.model
                }
                PurchasePaymentStep {
                    id: paymentStep
                    width: parent.width
                    visible: scroller.shownStep === 2
                    model: view.model
                }
            }
        }

        Column {
            id: bottomBar
            anchors.bottom: parent.bottom
            x: 16
            width: parent.width - 32
            bottomPadding: 16
            spacing: 8
            StoreMoneyRow {
                objectName: "purchaseAmount"
                width: parent.width
                emphasized: true
                label: view.model ? view.model.bottomLabel : ""
                value: view.model ? view.model.bottomAmount : ""
            }
            FilledButton {
                id: primary
                objectName: "checkout-primary"
                width: parent.width
                enabled: view.model !== null && view.model.primaryEnabled
                text: view.model && !view.model.busy ? view.model.primaryLabel : ""
                // Still what it does while the spinner stands in for its label.
                Accessible.name: view.model ? view.model.primaryLabel : ""
                onClicked: view.model.primary()
                CommonCircleLoading {
                    anchors.centerIn: parent
                    width: 20
                    height: 20
                    visible: view.model !== null && view.model.busy
                }
            }
        }
    }
}
