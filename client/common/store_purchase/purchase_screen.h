#pragma once

// What a purchase asks of the pages around it: the existing-order page, the
// payment page, the subscription download and the store's order tab.

#include "common/panel/shop_checkout.h"

#include <QCoroTask>
#include <QString>

#include <optional>

struct PaymentHandOff {
    QString tradeNo;
    ShopCheckout checkout;
};

class PurchaseScreen {
public:
    virtual ~PurchaseScreen() = default;
    // Something the page shows changed.
    virtual void purchaseChanged() = 0;
    // A transient notice; never empty.
    virtual void showMessage(const QString &text) = 0;
    // Shows the account's open orders to pay or cancel; true when the page
    // closed because none was left, false when the user went back.
    virtual QCoro::Task<bool> settleOpenOrders() = 0;
    // The payment page for a checked-out order: true once the order is
    // complete, false or none when the user left it.
    virtual QCoro::Task<std::optional<bool>> pay(PaymentHandOff handOff) = 0;
    // Downloads and applies the subscription after a paid order, with its own notices.
    virtual QCoro::Task<> fetchSubscription() = 0;
    // Closes the purchase page; with `orderCreated` the store shows its order tab and reloads it.
    virtual void closePurchase(bool orderCreated) = 0;
};
