/*
 * Loads the account's orders and takes one through payment or cancellation, asking the screen for
 * each decision of the user. payOrder and cancelOrder share _busy, which is set before their first
 * wait, and both paths reload the list on success. Each coroutine takes a lifetime token before it
 * first waits and tests it before touching members again, because the object may be destroyed
 * meanwhile; the destructor ends that lifetime.
 */
#include "common/store_lists/order_history.h"

#include "common/json_fields.h"
#include "common/panel/shop_checkout.h"
#include "common/panel/shop_result.h"
#include "common/store_catalog/store_format.h"
#include "common/store_catalog/store_orders.h"
#include "l10n/app_localizations.h"

using namespace Qt::StringLiterals;
using namespace pelko::json;

namespace {

// The trade number as text whatever its JSON type, so the number 1024 becomes "1024". Without one,
// paying and cancelling both stop before any request.
std::optional<QString> orderTradeNumber(const Json &order) {
    const Json *value = memberOf(order, "trade_no");
    if (!value || value->is_null()) return std::nullopt;
    return value->is_string() ? QString::fromStdString(value->get<std::string>())
                              : QString::fromStdString(value->dump());
}

}  // namespace

OrderHistory::OrderHistory(PanelApi &api, OrderHistoryScreen &screen, bool openOnly)
    : _api(api), _screen(screen), _openOnly(openOnly) {}

OrderHistory::~OrderHistory() { _lifetime.end(); }

std::vector<Json> OrderHistory::offeredMethods(const Json &methods, const Json &order) {
    const Json *total = memberOf(order, "total_amount");
    // Only a JSON integer counts here: a total of 0.0 or the text "0" is not free and keeps the
    // wallet's method out.
    const bool free = total && total->is_number_integer() && total->get<qint64>() == 0;
    std::vector<Json> offered;
    if (!methods.is_array()) return offered;
    for (const Json &method : methods) {
        if (!method.is_object()) continue;
        if (!free && toIntSafe(memberOf(method, "id")) == kWalletPaymentMethodId) continue;
        offered.push_back(method);
    }
    return offered;
}

QCoro::Task<> OrderHistory::fetch() {
    _loading = true;
    _error.clear();
    _screen.ordersChanged();
    const Lifetime::Token life = _lifetime.token();
    const QString failed = AppLocalizations().fetchOrdersFailed(QString());
    const GwOutcome<Json> answer = co_await _api.getOrders();
    if (life.ended()) co_return;
    const auto data =
        answer.ok() ? requireShopResult(answer.value(), failed) : Result<Json, ShopFailure>::failure({failed});
    if (!data.ok() || !data.value().is_array()) {
        // A failed reload drops the earlier orders too, so an error never stands beside an old
        // list.
        _orders.clear();
        _error = data.ok() ? failed : data.error().message;
    } else {
        _orders.clear();
        for (const Json &order : data.value())
            if (order.is_object() && (!_openOnly || isOpenOrder(order))) _orders.push_back(order);
        if (_openOnly && _orders.empty()) {
            // The screen gets this call in place of the closing ordersChanged(), and _loading
            // stays true. Nothing of this object is touched afterwards.
            _screen.noOpenOrderLeft();
            co_return;
        }
    }
    _loading = false;
    _screen.ordersChanged();
}

QCoro::Task<> OrderHistory::payOrder(Json order) {
    if (_busy) co_return;
    const auto tradeNo = orderTradeNumber(order);
    if (!tradeNo) co_return;
    _busy = true;
    _screen.ordersChanged();
    const Lifetime::Token life = _lifetime.token();
    auto paying = pay(*tradeNo, std::move(order));
    // pay() returns from many places, so _busy is released here, once, however it ended.
    co_await std::move(paying);
    if (life.ended()) co_return;
    _busy = false;
    _screen.ordersChanged();
}

// The arguments are taken by value because they are still needed after several waits, when a
// caller's own variables may be gone.
QCoro::Task<> OrderHistory::pay(QString tradeNo, Json order) {
    const Lifetime::Token life = _lifetime.token();
    const AppLocalizations l;
    const GwOutcome<Json> methods = co_await _api.getPaymentMethods();
    if (life.ended()) co_return;
    if (!methods.ok()) {
        _screen.showMessage(l.paymentFailed());
        co_return;
    }
    const Json *listed = memberOf(methods.value(), "data");
    // This comes before requireShopResult so that absent, null or empty data gets its own notice.
    // A reported failure skips it and shows its message below.
    if (!shopReportsFailure(methods.value()) &&
        (!listed || listed->is_null() || (listed->is_array() && listed->empty()))) {
        _screen.showMessage(l.noPaymentMethods());
        co_return;
    }
    const auto data = requireShopResult(methods.value(), l.fetchPaymentMethodsFailed());
    if (!data.ok()) {
        _screen.showMessage(data.error().message);
        co_return;
    }
    if (!data.value().is_array()) {
        _screen.showMessage(l.fetchPaymentMethodsFailed());
        co_return;
    }
    auto choosing = _screen.chooseMethod(offeredMethods(data.value(), order));
    const std::optional<Json> method = co_await std::move(choosing);
    if (life.ended() || !method) co_return;
    // A chosen record without an integer id is sent as method 0.
    const GwOutcome<Json> answer = co_await _api.checkout(tradeNo, toIntSafe(memberOf(*method, "id")).value_or(0));
    if (life.ended()) co_return;
    if (!answer.ok()) {
        _screen.showMessage(l.paymentFailed());
        co_return;
    }
    const auto checkout = ShopCheckout::fromResult(answer.value(), l.paymentFailed());
    if (!checkout.ok()) {
        _screen.showMessage(checkout.error().message);
        co_return;
    }
    auto paying = _screen.pay(PaymentHandOff{tradeNo, checkout.value()});
    const std::optional<bool> paid = co_await std::move(paying);
    // Leaving without an answer and an explicit false both stop here, since only a held true
    // compares equal.
    if (life.ended() || paid != true) co_return;
    // The panel settles the order on this check; its answer changes nothing here.
    const GwOutcome<Json> settled = co_await _api.checkOrder(tradeNo);
    Q_UNUSED(settled);
    if (life.ended()) co_return;
    // The reload follows the check so that the list can show the settled order. The subscription
    // is fetched even when this reload fails.
    co_await fetch();
    if (life.ended()) co_return;
    co_await _screen.fetchSubscription();
}

QCoro::Task<> OrderHistory::cancelOrder(Json order) {
    if (_busy) co_return;
    _busy = true;
    _screen.ordersChanged();
    const Lifetime::Token life = _lifetime.token();
    // Each way out of cancelOrder goes through this unless the lifetime has ended; otherwise _busy
    // would stay set and later presses would be ignored. The token is tested before any member is
    // used.
    const auto finish = [this, &life] {
        if (life.ended()) return;
        _busy = false;
        _screen.ordersChanged();
    };
    const auto tradeNo = orderTradeNumber(order);
    if (!tradeNo) {
        finish();
        co_return;
    }
    const bool confirmed = co_await _screen.confirmCancel();
    if (life.ended()) co_return;
    if (!confirmed) {
        finish();
        co_return;
    }
    const AppLocalizations l;
    const GwOutcome<Json> answer = co_await _api.cancelOrder(*tradeNo);
    if (life.ended()) co_return;
    const auto done = answer.ok() ? requireShopResult(answer.value(), l.cancelFailed(QString()))
                                  : Result<Json, ShopFailure>::failure({l.cancelFailed(answer.error().toString())});
    if (!done.ok()) {
        _screen.showMessage(done.error().message);
        finish();
        co_return;
    }
    _screen.showMessage(l.orderCancelled());
    // _busy is held until the reload is over, so the cancelled order cannot be pressed again from
    // the old list.
    co_await fetch();
    finish();
}
