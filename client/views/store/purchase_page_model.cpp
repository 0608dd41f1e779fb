/*
 * Turns the state of a PurchaseSession into texts and row lists for QML, and passes the page's
 * actions to that session. Actions that may wait start a task and run detached, so the QML call
 * returns without the result, which shows up later through the changed signal. In the other
 * direction the session calls settleOpenOrders, pay and fetchSubscription here. The first two emit
 * a signal with a new page model and wait for that page to close.
 */
#include "views/store/purchase_page_model.h"

#include "common/detached_task.h"
#include "common/json_fields.h"
#include "common/store_catalog/store_format.h"
#include "common/store_catalog/store_orders.h"
#include "common/store_catalog/store_periods.h"
#include "common/store_catalog/store_plans.h"
#include "common/store_catalog/wallet_balance_text.h"
#include "common/store_purchase/store_subscription.h"
#include "l10n/app_localizations.h"
#include "l10n/intl/intl_lookup.h"
#include "views/store/page_answer.h"
#include "views/store/payment_page_model.h"
#include "views/store/store_orders_model.h"
#include "views/store/store_rows.h"

#include <QCoroSignal>
#include <QJSEngine>

using namespace Qt::StringLiterals;
using namespace pelko::json;

namespace {

// Stands in for an amount that is not known, so it can't be mistaken for a price of zero.
const QString kNoAmount = u"—"_s;

}  // namespace

PurchasePageModel::PurchasePageModel(PanelApi &api, Clock &clock, StoreSubscriptionRoles &subscription, Json plan,
                                     const QString &period, QObject *parent)
    : QObject(parent), _api(api), _clock(clock), _subscription(subscription),
      _session(api, clock, *this, std::move(plan), period) {}

// Ends the lifetime so that a fetchSubscription still waiting finds its token ended and leaves
// this object alone.
PurchasePageModel::~PurchasePageModel() { _lifetime.end(); }

QString PurchasePageModel::planName() const {
    return localizedPlanText(_session.plan(), "name", l10n::currentLocaleName());
}

QVariantList PurchasePageModel::descriptionRuns() const {
    // The leading :: is needed: inside the class the plain name finds this method, which takes no
    // argument.
    return ::descriptionRuns(localizedPlanText(_session.plan(), "content", l10n::currentLocaleName()));
}

QVariantList PurchasePageModel::periods() const {
    QVariantList rows;
    for (const QString &key : availablePeriods(_session.plan())) {
        // The key serves twice: it names the plan's field that holds the price, and it is what QML
        // gives back to selectPeriod.
        rows.append(QVariantMap{{u"key"_s, key},
                                {u"label"_s, ::periodLabel(key)},
                                {u"price"_s, formatStorePrice(memberOf(_session.plan(), key.toStdString()))},
                                {u"selected"_s, key == _session.selectedPeriod()}});
    }
    return rows;
}

QString PurchasePageModel::periodLabel() const { return ::periodLabel(_session.selectedPeriod()); }

QString PurchasePageModel::priceText() const { return formatStorePrice(Json(_session.priceCents())); }

QStringList PurchasePageModel::walletLines() const {
    const WalletLoader &w = _session.wallet();
    return walletBalanceLines(w.wallet(), w.unavailable(), w.rateLimited());
}

QString PurchasePageModel::walletAppliedText() const {
    // Until the wallet is ready the applied amount would be a guess, so the dash is shown.
    if (!_session.wallet().ready()) return kNoAmount;
    return formatStorePrice(Json(_session.walletAppliedCents()));
}

QString PurchasePageModel::walletBalanceText() const {
    const std::optional<StoreWallet> &wallet = _session.wallet().wallet();
    if (!wallet) return kNoAmount;
    // The balance is formatted in the wallet's own currency; the plan's prices above pass none.
    return formatStorePrice(Json(wallet->balanceCents), wallet->currency);
}

QVariantList PurchasePageModel::methods() const {
    const AppLocalizations l;
    QVariantList rows;
    for (const Json &method : _session.methods()) {
        const std::optional<qint64> id = toIntSafe(memberOf(method, "id"));
        // The wallet has its own switch (setUseWallet). Leaving it out means a row's position here
        // may differ from its position in the session's list, so rows are chosen by id.
        if (id == kWalletPaymentMethodId) continue;
        QString label = textOr(method, "name");
        if (label.isEmpty()) label = l.paymentMethod();
        // A method without a usable id stays visible but can't be chosen. has_value() is tested
        // before the comparison so that a missing id never counts as selected, even when nothing
        // is selected. Rows are also locked while the session is busy and once an order exists.
        rows.append(QVariantMap{{u"id"_s, id ? QVariant(*id) : QVariant()},
                                {u"label"_s, label},
                                {u"selected"_s, id.has_value() && id == _session.selectedMethod()},
                                {u"enabled"_s, id.has_value() && !_session.busy() && !_session.orderExists()}});
    }
    return rows;
}

void PurchasePageModel::start() {
    auto starting = _session.start();
    runDetached(std::move(starting));
}

void PurchasePageModel::selectPeriod(const QString &period) { _session.selectPeriod(period); }

void PurchasePageModel::setUseWallet(bool on) {
    auto setting = _session.setUseWallet(on);
    runDetached(std::move(setting));
}

void PurchasePageModel::setCouponText(const QString &text) { _session.setCouponText(text); }

void PurchasePageModel::selectMethod(qint64 id) { _session.selectMethod(id); }

void PurchasePageModel::refreshWallet() {
    auto loading = _session.refreshWallet();
    runDetached(std::move(loading));
}

void PurchasePageModel::refreshMethods() {
    auto loading = _session.refreshPaymentMethods();
    runDetached(std::move(loading));
}

void PurchasePageModel::checkCoupon() {
    auto checking = _session.checkCoupon();
    runDetached(std::move(checking));
}

void PurchasePageModel::primary() {
    auto pressing = _session.primary();
    runDetached(std::move(pressing));
}

void PurchasePageModel::back() { _session.back(); }

void PurchasePageModel::systemBack() { _session.systemBack(); }

QCoro::Task<bool> PurchasePageModel::settleOpenOrders() {
    // Passing true makes an open-orders-only model, the one kind whose closePage emits pageClosed.
    // Its destructor calls closePage(false), so a page that just disappears counts as not settled.
    auto orders = std::make_unique<StoreOrdersModel>(_api, _clock, _subscription, true);
    PageAnswer answer;
    QObject::connect(orders.get(), &StoreOrdersModel::pageClosed, &answer,
                     [&answer](bool settled) { answer.give(settled); });
    StoreOrdersModel *shown = orders.release();
    // The existing-order page destroys it when it goes.
    QJSEngine::setObjectOwnership(shown, QJSEngine::JavaScriptOwnership);
    // The answer is connected and the ownership set before this signal, as the handler may push or
    // even close the page right away.
    Q_EMIT existingOrdersRequested(shown);
    // The user settles at their own pace; closing the page always answers.
    const QVariant settled = co_await qCoro(&answer, &PageAnswer::given);
    co_return settled.toBool();
}

QCoro::Task<std::optional<bool>> PurchasePageModel::pay(PaymentHandOff handOff) {
    // show() starts at once and calls the lambda before its first wait, so `this` is still alive
    // when paymentRequested goes out.
    auto showing = PaymentPageModel::show(_api, _clock, std::move(handOff),
                                          [this](PaymentPageModel *page) { Q_EMIT paymentRequested(page); });
    co_return co_await std::move(showing);
}

QCoro::Task<> PurchasePageModel::fetchSubscription() {
    // Taken before the wait, since the purchase page may be gone when the download ends. After the
    // co_await the token is checked before any member is touched; an empty notice means there is
    // nothing to tell.
    const Lifetime::Token life = _lifetime.token();
    auto fetching = autoFetchSubscription(_subscription);
    const QString notice = co_await std::move(fetching);
    if (life.ended() || notice.isEmpty()) co_return;
    Q_EMIT message(notice);
}
