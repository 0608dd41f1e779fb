pragma ComponentBehavior: Bound
import QtQuick
import Pelko
import Pelko.App
import QtQuick.Templates as T

// The payment step: the purchase's error first, the plan, the wallet's share
// and the method: the wallet alone when it pays everything, else a row a
// method the server offers.
Column {
    id: step
    property PurchasePageModel model: null
    spacing: 8
    // The rows are made anew at every choice: the one chosen takes back the
    // keyboard the old one had (method id, and the reason it had it by).
    property var _keyboardOn: null
    property int _keyboardReason: Qt.OtherFocusReason
    function choose(id: var, radio: Item) {
        step._keyboardOn = radio.activeFocus ? id : null
        step._keyboardReason = (radio as T.Control).visualFocus ? Qt.TabFocusReason : Qt.OtherFocusReason
        step.model.selectMethod(id)
        ViewContext.later(step, function () { step._keyboardOn = null })
    }
    ReadText {
        objectName: "purchase-error"
        width: parent.width
        visible: text !== ""
        text: step.model ? step.model.purchaseError : ""
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Theme.bodyMedium
        color: Theme.scheme.error
    }
    PurchasePlanSummary { width: parent.width; model: step.model }
    Rectangle { width: parent.width; height: 1; color: Theme.scheme.outlineVariant }
    StoreMoneyRow {
        width: parent.width
        visible: step.model !== null && step.model.useWallet
        label: L10n.walletBalance
        value: step.model ? step.model.walletBalanceText : ""
    }
    StoreMoneyRow {
        width: parent.width
        visible: step.model !== null && step.model.useWallet
        label: L10n.walletApplied
        value: step.model ? step.model.walletAppliedText : ""
    }
    Row {
        objectName: "walletCovers"
        width: parent.width
        spacing: 16
        visible: step.model !== null && step.model.walletCoversAll
        Icon { name: "account_balance_wallet"; size: 24; color: Theme.scheme.primary; anchors.verticalCenter: parent.verticalCenter }
        Column {
            width: parent.width - 40
            ReadText { text: L10n.walletPay; textFormat: Text.PlainText; font: Theme.bodyLarge; color: Theme.scheme.onSurface }
            ReadText {
                width: parent.width
                text: L10n.walletCovered
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Theme.bodyMedium
                color: Theme.scheme.onSurfaceVariant
            }
        }
    }
    CommonCircleLoading {
        anchors.horizontalCenter: parent.horizontalCenter
        width: 24
        height: 24
        visible: step.model !== null && !step.model.walletCoversAll && step.model.methodsLoading
    }
    Column {
        objectName: "methodsFailed"
        width: parent.width
        visible: step.model !== null && !step.model.walletCoversAll && !step.model.methodsLoading
                 && step.model.methodsFailed
        ReadText {
            width: parent.width
            text: L10n.paymentMethodsUnavailable
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Theme.bodyMedium
            color: Theme.scheme.onSurface
        }
        TextButton {
            objectName: "methodsRetry"
            text: L10n.refresh
            onClicked: step.model.refreshMethods()
        }
    }
    ReadText {
        visible: step.model !== null && !step.model.walletCoversAll && !step.model.methodsLoading
                 && !step.model.methodsFailed && step.model.methods.length === 0
        text: L10n.noPaymentMethods
        textFormat: Text.PlainText
        font: Theme.bodyMedium
        color: Theme.scheme.onSurfaceVariant
    }
    Repeater {
        model: step.model && !step.model.walletCoversAll && !step.model.methodsLoading && !step.model.methodsFailed
               ? step.model.methods : []
        delegate: Item {
            id: methodRow
            required property var modelData
            required property int index
            objectName: "methodRow_" + index
            width: step.width
            height: 48
            enabled: modelData.enabled
            opacity: enabled ? 1 : 0.38
            // The radio is the choice for the keyboard and screen readers,
            // heard once by the method's name; the row only widens the tap.
            CommonRadio {
                id: radio
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                checkedState: methodRow.modelData.selected
                accessibleName: methodRow.modelData.label
                onChoose: step.choose(methodRow.modelData.id, radio)
                Component.onCompleted: if (step._keyboardOn === methodRow.modelData.id) {
                    const reason = step._keyboardReason
                    ViewContext.later(radio, function () { radio.forceActiveFocus(reason) })
                }
            }
            Text {
                anchors.left: radio.right
                anchors.leftMargin: 8
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: methodRow.modelData.label
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: Theme.bodyLarge
                color: Theme.scheme.onSurface
            }
            TapHandler { onTapped: step.model.selectMethod(methodRow.modelData.id) }
        }
    }
    ReadText {
        width: parent.width
        text: L10n.walletEstimate
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Theme.bodySmall
        color: Theme.scheme.onSurfaceVariant
    }
}
