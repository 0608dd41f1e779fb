#pragma once

// The account's orders as the store's order tab (or, open orders only, the
// existing-order page) shows them, with paying and cancelling an open order.
// One pay or cancel runs at a time: presses meanwhile are ignored.

#include "common/json.h"
#include "common/lifetime.h"
#include "common/panel/panel_api.h"
#include "common/store_lists/order_history_screen.h"

#include <QCoroTask>
#include <QString>

#include <vector>

class OrderHistory {
public:
    OrderHistory(PanelApi &api, OrderHistoryScreen &screen, bool openOnly);
    ~OrderHistory();
    OrderHistory(const OrderHistory &) = delete;
    OrderHistory &operator=(const OrderHistory &) = delete;

    QCoro::Task<> fetch();
    QCoro::Task<> payOrder(Json order);
    QCoro::Task<> cancelOrder(Json order);

    [[nodiscard]] const std::vector<Json> &orders() const { return _orders; }
    [[nodiscard]] bool loading() const { return _loading; }
    [[nodiscard]] const QString &error() const { return _error; }
    [[nodiscard]] bool busy() const { return _busy; }

    // The methods offered for an order: every method record, the wallet's
    // only for an order whose total is exactly the integer 0.
    [[nodiscard]] static std::vector<Json> offeredMethods(const Json &methods, const Json &order);

private:
    QCoro::Task<> pay(QString tradeNo, Json order);

    PanelApi &_api;
    OrderHistoryScreen &_screen;
    bool _openOnly;
    std::vector<Json> _orders;
    bool _loading = true;
    QString _error;
    bool _busy = false;
    Lifetime _lifetime;
};
