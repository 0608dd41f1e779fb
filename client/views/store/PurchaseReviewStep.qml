import QtQuick
import QtQuick.Controls.Basic as C
import Pelko
import Pelko.App

// The review step: wallet use with the balance and what it pays, the coupon
// (sent with the order; its check never changes the amounts shown), and the
// note that the amounts are estimates.
Column {
    id: step
    property PurchasePageModel model: null
    spacing: 8
    PurchasePlanSummary { width: parent.width; model: step.model }
    Rectangle { width: parent.width; height: 1; color: Theme.scheme.outlineVariant }
    Item {
        width: parent.width
        height: 56
        Text {
            anchors.left: parent.left
            anchors.right: walletSwitch.left
            anchors.verticalCenter: parent.verticalCenter
            text: L10n.useWalletBalance
            textFormat: Text.PlainText
            font: Theme.bodyLarge
            color: Theme.scheme.onSurface
        }
        CommonSwitch {
            id: walletSwitch
            objectName: "useWallet"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            accessibleName: L10n.useWalletBalance
            value: step.model !== null && step.model.useWallet
            onToggledTo: (on) => step.model.setUseWallet(on)
        }
    }
    StoreWalletBalance {
        objectName: "walletBalance"
        width: parent.width
        visible: step.model !== null && step.model.useWallet
        lines: step.model ? step.model.walletLines : []
        loading: step.model !== null && step.model.walletLoading
        canRefresh: step.model !== null && step.model.walletCanRefresh
        onRefresh: step.model.refreshWallet()
    }
    StoreMoneyRow {
        width: parent.width
        visible: step.model !== null && step.model.useWallet
        label: L10n.walletApplied
        value: step.model ? step.model.walletAppliedText : ""
    }
    PurchaseSection {
        width: parent.width
        title: L10n.coupon
        C.TextField {
            id: coupon
            objectName: "couponField"
            width: parent.width
            placeholderText: L10n.couponCode
            text: step.model ? step.model.couponText : ""
            color: Theme.scheme.onSurface
            placeholderTextColor: Theme.scheme.onSurfaceVariant
            selectionColor: Theme.scheme.primary
            font: Theme.bodyLarge
            Accessible.name: L10n.couponCode
            background: Rectangle {
                radius: 4
                color: "transparent"
                border.width: coupon.activeFocus ? 2 : 1
                border.color: coupon.activeFocus ? Theme.scheme.primary : Theme.scheme.outline
            }
            onTextEdited: step.model.setCouponText(text)
        }
        TextButton {
            objectName: "couponVerify"
            anchors.right: parent.right
            text: L10n.verify
            onClicked: step.model.checkCoupon()
        }
        ReadText {
            objectName: "couponMessage"
            width: parent.width
            visible: text !== ""
            text: step.model ? step.model.couponMessage : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Theme.bodyMedium
            color: step.model && step.model.couponValid ? Theme.scheme.primary : Theme.scheme.error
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
