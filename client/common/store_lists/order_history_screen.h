#pragma once

// What the order list asks of the pages around it.

#include "common/json.h"
#include "common/store_purchase/purchase_screen.h"

#include <QCoroTask>
#include <QString>

#include <optional>
#include <vector>

class OrderHistoryScreen {
public:
    virtual ~OrderHistoryScreen() = default;
    virtual void ordersChanged() = 0;
    // A transient notice; never empty.
    virtual void showMessage(const QString &text) = 0;
    // The method dialog over the offered method records: the one chosen, or none.
    virtual QCoro::Task<std::optional<Json>> chooseMethod(std::vector<Json> methods) = 0;
    // "Cancel this order?": true only for an explicit yes.
    virtual QCoro::Task<bool> confirmCancel() = 0;
    // The payment page; true once the order is complete.
    virtual QCoro::Task<std::optional<bool>> pay(PaymentHandOff handOff) = 0;
    // Downloads and applies the subscription after a paid order, with its own notices.
    virtual QCoro::Task<> fetchSubscription() = 0;
    // Only open orders were asked for and none is left.
    virtual void noOpenOrderLeft() = 0;
};
