/*
 * Drives one purchase through its steps: the setters change the selection and report it to the
 * screen, while the primary button moves on a step or, on the last one, runs the order. That run
 * first looks for open orders, then creates one, keeps its trade number and hands the checkout to
 * the screen for payment. A shared busy flag holds off a second run. Since the session can be
 * destroyed while a coroutine waits, a coroutine that uses members after a wait takes a lifetime
 * token first and tests it afterwards.
 */
#include "common/store_purchase/purchase_session.h"

#include "common/json_fields.h"
#include "common/panel/shop_result.h"
#include "common/store_catalog/store_format.h"
#include "common/store_catalog/store_orders.h"
#include "common/store_purchase/method_choice.h"
#include "l10n/app_localizations.h"

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace pelko::json;

namespace {

// The shop map's own `message` as text, empty when it has none.
QString messageOf(const Json &map) {
    // A message that is not a string is given as its JSON text, so the number 42 becomes "42".
    const Json *m = memberOf(map, "message");
    if (!m || m->is_null()) return {};
    return m->is_string() ? QString::fromStdString(m->get<std::string>()) : QString::fromStdString(m->dump());
}

// The trade number of a creation answer's data: its `trade_no` as text, or
// the data itself when it is text.
std::optional<QString> tradeNumberOf(const Json &data) {
    // An object with trade_no 123 and the bare value 123 both give "123"; null, a nested object,
    // an array or empty text gives none.
    const Json *value = data.is_object() ? memberOf(data, "trade_no") : &data;
    if (!value || value->is_null() || value->is_object() || value->is_array()) return std::nullopt;
    const QString text =
        value->is_string() ? QString::fromStdString(value->get<std::string>()) : QString::fromStdString(value->dump());
    if (text.isEmpty()) return std::nullopt;
    return text;
}

}  // namespace

// The starting period is read from _plan, not from the moved-from parameter, which relies on _plan
// being declared before _period in the class.
PurchaseSession::PurchaseSession(PanelApi &api, Clock &clock, PurchaseScreen &screen, Json plan, const QString &period)
    : _api(api), _screen(screen), _plan(std::move(plan)), _period(startingPeriod(_plan, period)),
      _wallet(api, clock, [this] {
          // A change of the wallet can alter what it covers, so the method is chosen again before
          // the screen is told.
          chooseMethod();
          changed();
      }) {}

// Coroutines still waiting find the token ended when they resume and return without touching the
// members.
PurchaseSession::~PurchaseSession() { _lifetime.end(); }

QCoro::Task<> PurchaseSession::start() { co_await refreshPaymentMethods(); }

// The period's name is also the plan's key for its price in cents; a value that gives no integer
// counts as 0.
qint64 PurchaseSession::priceCents() const { return toIntSafe(memberOf(_plan, _period.toStdString())).value_or(0); }

qint64 PurchaseSession::walletAppliedCents() const {
    const auto &wallet = _wallet.wallet();
    return wallet ? wallet->deduction(priceCents(), _useWallet) : 0;
}

void PurchaseSession::chooseMethod() {
    // Once an order exists the selected method stays, whatever the wallet or the method list does
    // later.
    if (_orderExists) return;
    _method = ::chooseMethod(_methods, _method, priceCents(), walletAppliedCents());
}

void PurchaseSession::selectPeriod(const QString &period) {
    _period = period;
    chooseMethod();
    changed();
}

// The method is chosen at once with the last known wallet; if the load runs, the wallet's callback
// chooses again with the new balance.
QCoro::Task<> PurchaseSession::setUseWallet(bool on) {
    _useWallet = on;
    chooseMethod();
    changed();
    if (on) co_await _wallet.load();
}

// A verdict belongs to the text that was checked, so an edit drops it.
void PurchaseSession::setCouponText(const QString &text) {
    _coupon = text;
    _couponMessage.reset();
    _couponValid = false;
    changed();
}

void PurchaseSession::selectMethod(qint64 id) {
    if (_busy || _orderExists) return;
    _method = id;
    changed();
}

QCoro::Task<> PurchaseSession::refreshWallet(bool force) { co_await _wallet.load(force); }

QCoro::Task<> PurchaseSession::refreshPaymentMethods() {
    _methodsLoading = true;
    _methodsFailed = false;
    changed();
    const Lifetime::Token life = _lifetime.token();
    const GwOutcome<Json> answer = co_await _api.getPaymentMethods();
    if (life.ended()) co_return;
    bool loaded = false;
    if (answer.ok()) {
        const auto data = requireShopResult(answer.value(), AppLocalizations().paymentMethodsUnavailable());
        // One entry that is not an object rejects the whole list, whereas an empty array counts as
        // loaded.
        if (data.ok() && data.value().is_array() &&
            std::all_of(data.value().begin(), data.value().end(), [](const Json &m) { return m.is_object(); })) {
            _methods.assign(data.value().begin(), data.value().end());
            loaded = true;
            chooseMethod();
        }
    }
    // The old list is dropped but _method may keep its value, so primaryEnabled has to test
    // _methodsFailed as well.
    if (!loaded) {
        _methods.clear();
        _methodsFailed = true;
    }
    _methodsLoading = false;
    changed();
}

QCoro::Task<> PurchaseSession::checkCoupon() {
    const QString code = _coupon.trimmed();
    if (code.isEmpty()) co_return;
    const Lifetime::Token life = _lifetime.token();
    const GwOutcome<Json> answer = co_await _api.checkCoupon(code, toIntSafe(memberOf(_plan, "id")).value_or(0));
    if (life.ended()) co_return;
    const AppLocalizations l;
    const auto data = answer.ok() ? requireShopResult(answer.value(), l.couponInvalid())
                                  : Result<Json, ShopFailure>::failure({l.couponInvalid()});
    if (data.ok()) {
        const QString message = messageOf(answer.value());
        _couponMessage = message.isEmpty() ? l.couponValid() : message;
        _couponValid = true;
    } else {
        _couponMessage = l.couponInvalid();
        _couponValid = false;
    }
    changed();
}

void PurchaseSession::goToStep(int step) {
    // A step beyond either end becomes the nearest one: 3 turns into 2, and -1 into 0.
    _step = std::clamp(step, int(periodStep), int(paymentStep));
    changed();
}

void PurchaseSession::back() {
    if (_busy) return;
    // Once an order exists, going back closes the page, since the plan, period and coupon are
    // already part of that order.
    if ((_step == reviewStep || _step == paymentStep) && !_orderExists) {
        goToStep(_step - 1);
        return;
    }
    _screen.closePurchase(false);
}

void PurchaseSession::systemBack() {
    if (!_busy && (_step == periodStep || _orderExists)) {
        _screen.closePurchase(false);
        return;
    }
    back();
}

QString PurchaseSession::stepTitle() const {
    const AppLocalizations l;
    if (_step == periodStep) return l.selectPeriod();
    if (_step == reviewStep) return l.checkoutReview();
    return l.paymentMethod();
}

QString PurchaseSession::primaryLabel() const {
    const AppLocalizations l;
    if (_step == periodStep) return l.checkoutReview();
    if (_step == reviewStep) return l.checkoutPayment();
    return _orderExists ? l.goToPay() : l.confirmPurchase();
}

bool PurchaseSession::primaryEnabled() const {
    if (_busy) return false;
    // A wallet in use must be loaded and neither loading nor failed, else the amount left to pay
    // is not settled.
    const bool walletFine = !_useWallet || _wallet.ready();
    if (_step == periodStep) return true;
    if (_step == reviewStep) return walletFine;
    return !_methodsLoading && !_methodsFailed && _method && walletFine;
}

QString PurchaseSession::bottomLabel() const {
    const AppLocalizations l;
    return _step == periodStep ? l.priceLabel() : l.walletRemaining();
}

QString PurchaseSession::bottomAmount() const {
    if (_step == periodStep) return formatStorePrice(Json(priceCents()));
    if (_useWallet && !_wallet.ready()) return u"—"_s;
    return formatStorePrice(Json(remainingCents()));
}

bool PurchaseSession::walletCoversAll() const {
    // With a price of 1500 and 1500 deducted nothing is left to pay; a price of 0 passes the same
    // comparison without any deduction.
    return priceCents() == walletAppliedCents() && !_wallet.loading() && !_wallet.unavailable() && !_methodsLoading &&
           !_methodsFailed && _method == kWalletPaymentMethodId;
}

Json PurchaseSession::orderBody() const {
    Json body = Json::object();
    body["plan_id"] = valueOr(_plan, "id", Json());
    body["period"] = _period.toStdString();
    body["use_wallet"] = _useWallet;
    body["wallet_only"] = _method == kWalletPaymentMethodId;
    // The coupon goes out trimmed whatever checkCoupon said about it, and a blank one leaves the
    // key out.
    if (const QString coupon = _coupon.trimmed(); !coupon.isEmpty()) body["coupon_code"] = coupon.toStdString();
    return body;
}

QCoro::Task<> PurchaseSession::primary() {
    if (!primaryEnabled()) co_return;
    if (_step < paymentStep) {
        goToStep(_step + 1);
        co_return;
    }
    co_await purchase();
}

QCoro::Task<> PurchaseSession::purchase() {
    if (_busy) co_return;
    if (_useWallet && !_wallet.ready()) {
        _screen.showMessage(AppLocalizations().walletUnavailable());
        co_return;
    }
    // Set before the first wait, so a second press during the run is turned back by
    // primaryEnabled.
    _busy = true;
    _purchaseError.clear();
    changed();
    const Lifetime::Token life = _lifetime.token();
    // Frees the button at the end of a run; the token is tested because a wait, or closing the
    // page, may have ended the session.
    const auto finish = [this, &life] {
        if (life.ended()) return;
        _busy = false;
        changed();
    };
    // An earlier press already created the order, so this one only pays it.
    if (_tradeNo) {
        co_await initiatePayment(*_tradeNo);
        finish();
        co_return;
    }
    const auto existing = co_await resolveExistingOrders();
    if (life.ended()) co_return;
    if (!existing.ok()) {
        auto handling = handleCreateFailure(existing.error());
        co_await std::move(handling);
        finish();
        co_return;
    }
    // True means this press is used up, as open orders were shown to the user; only false leads on
    // to creating an order.
    if (existing.value()) {
        finish();
        co_return;
    }
    const AppLocalizations l;
    auto creating = _api.createOrder(orderBody());
    const GwOutcome<Json> answer = co_await std::move(creating);
    if (life.ended()) co_return;
    if (!answer.ok()) {
        auto handling = handleCreateFailure(Failure{});
        co_await std::move(handling);
        finish();
        co_return;
    }
    const Json &map = answer.value();
    const Json *data = memberOf(map, "data");
    // A success without data is not taken as an order: _orderExists stays false, and the next
    // press begins with the open-order lookup again.
    if (!shopReportsFailure(map) && (!data || data->is_null())) {
        const QString message = messageOf(map);
        _screen.showMessage(message.isEmpty() ? l.createOrderFailed() : message);
        finish();
        co_return;
    }
    const auto created = requireShopResult(map, l.createOrderFailed());
    if (!created.ok()) {
        auto handling = handleCreateFailure(Failure{created.error().message});
        co_await std::move(handling);
        finish();
        co_return;
    }
    _screen.showMessage(l.orderCreated());
    // Recorded before payment starts: the method is now fixed, and after a failed checkout the
    // next press finds the trade number and skips creation.
    _orderExists = true;
    _tradeNo = tradeNumberOf(created.value());
    changed();
    // Without a trade number or a method nothing can be checked out here, so the page closes and
    // the store shows its order tab.
    if (!_tradeNo || !_method) {
        _screen.closePurchase(true);
        finish();
        co_return;
    }
    co_await initiatePayment(*_tradeNo);
    finish();
}

// Answers true when the caller must stop, false when no open order stands in the way, and a
// failure when the orders could not be read. An ended session also answers true, so no caller goes
// on to create an order.
QCoro::Task<Result<bool, PurchaseSession::Failure>> PurchaseSession::resolveExistingOrders() {
    using Out = Result<bool, Failure>;
    const Lifetime::Token life = _lifetime.token();
    const QString failed = AppLocalizations().fetchOrdersFailed(QString());
    const GwOutcome<Json> answer = co_await _api.getOrders();
    if (life.ended()) co_return Out::success(true);
    if (!answer.ok()) co_return Out::failure({});
    const auto data = requireShopResult(answer.value(), failed);
    if (!data.ok()) co_return Out::failure({data.error().message});
    const Json &orders = data.value();
    if (!orders.is_array() || !std::all_of(orders.begin(), orders.end(), [](const Json &o) { return o.is_object(); }))
        co_return Out::failure({failed});
    // An empty list ends here too, since none_of holds for it.
    if (std::none_of(orders.begin(), orders.end(), isOpenOrder)) co_return Out::success(false);
    const bool settled = co_await _screen.settleOpenOrders();
    if (life.ended()) co_return Out::success(true);
    // Paying or cancelling orders may have changed the balance, so the load is forced past the
    // normal pause.
    if (_useWallet) {
        co_await _wallet.load(true);
        if (life.ended()) co_return Out::success(true);
    }
    // With the old orders gone the user returns to the review step and must confirm again; after
    // merely going back the step stays as it was.
    if (settled) goToStep(reviewStep);
    co_return Out::success(true);
}

// An open order may be what blocked the creation, so the orders are looked up again and settling
// them replaces the error. If that lookup fails as well, the first failure is still the one shown.
QCoro::Task<> PurchaseSession::handleCreateFailure(Failure failure) {
    const Lifetime::Token life = _lifetime.token();
    const auto existing = co_await resolveExistingOrders();
    if (life.ended() || (existing.ok() && existing.value())) co_return;
    _purchaseError = failure.shopMessage.value_or(AppLocalizations().createOrderFailed());
    changed();
}

QCoro::Task<> PurchaseSession::initiatePayment(QString tradeNo) {
    const Lifetime::Token life = _lifetime.token();
    const QString failed = AppLocalizations().paymentFailed();
    const GwOutcome<Json> answer = co_await _api.checkout(tradeNo, _method.value_or(0));
    if (life.ended()) co_return;
    // A failed checkout only shows a notice; the page stays open and _tradeNo is kept, so the next
    // press tries the same order again.
    if (!answer.ok()) {
        _screen.showMessage(failed);
        co_return;
    }
    const auto checkout = ShopCheckout::fromResult(answer.value(), failed);
    if (!checkout.ok()) {
        _screen.showMessage(checkout.error().message);
        co_return;
    }
    auto paying = _screen.pay(PaymentHandOff{tradeNo, checkout.value()});
    const std::optional<bool> paid = co_await std::move(paying);
    if (life.ended()) co_return;
    // False and none both skip to closing the page; the order exists either way, so the store is
    // told to reload its order tab.
    if (paid == true) {
        // The panel settles the order on this check; its answer changes nothing here.
        const GwOutcome<Json> settled = co_await _api.checkOrder(tradeNo);
        Q_UNUSED(settled);
        if (life.ended()) co_return;
        co_await _screen.fetchSubscription();
        if (life.ended()) co_return;
    }
    _screen.closePurchase(true);
}
