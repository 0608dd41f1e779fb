/*
 * Connects the QML payment page to a PaymentWatch, which holds the order and does the polling.
 * show() builds the model, hands it over to be pushed, and sleeps on a PageAnswer until the closed
 * signal arrives. Calls from the page go to the watch, and its news comes back through the
 * PaymentWatchHost overrides as signals. Both the page and the destructor end in close(), whose
 * flag lets a single result out.
 */
#include "views/store/payment_page_model.h"

#include "common/common_print.h"
#include "common/detached_task.h"
#include "common/redact.h"
#include "common/store_purchase/payment_web_policy.h"
#include "views/store/page_answer.h"

#include <QCoroSignal>
#include <QDesktopServices>
#include <QJSEngine>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// Moving tradeNo out leaves checkout untouched, so the reference c stays good for the fields after
// it.
PaymentOrder paymentOrderOf(PaymentHandOff handOff) {
    const ShopCheckout &c = handOff.checkout;
    return {std::move(handOff.tradeNo), c.paymentUrl, c.state, c.amountText, c.walletAmountText, c.walletBalanceText};
}

}  // namespace

PaymentPageModel::PaymentPageModel(PaymentHandOff handOff, OrderCheck check, Clock &clock, QObject *parent)
    : QObject(parent), _watch(paymentOrderOf(std::move(handOff)), std::move(check), clock, *this) {}

// A page destroyed without closing still answers here with -1. After an earlier close(0) this call
// does nothing, so show() keeps the 0.
PaymentPageModel::~PaymentPageModel() {
    _lifetime.end();
    // Whoever opened the page waits for its answer.
    close(-1);
}

QCoro::Task<std::optional<bool>> PaymentPageModel::show(PanelApi &api, Clock &clock, PaymentHandOff handOff,
                                                        std::function<void(PaymentPageModel *)> present) {
    OrderCheck check = [&api](QString tradeNo) { return api.checkOrder(std::move(tradeNo)); };
    auto page = std::make_unique<PaymentPageModel>(std::move(handOff), std::move(check), clock);
    PageAnswer answer;
    // Connected before present() runs, so a page that closes at once is still heard: give() queues
    // its signal, which arrives after the co_await below has begun.
    QObject::connect(page.get(), &PaymentPageModel::closed, &answer, [&answer](int result) { answer.give(result); });
    // The unique_ptr must let go first, or the model would have two owners.
    PaymentPageModel *shown = page.release();
    // The page that shows it destroys it when it goes.
    QJSEngine::setObjectOwnership(shown, QJSEngine::JavaScriptOwnership);
    present(shown);
    const QVariant result = co_await qCoro(&answer, &PageAnswer::given);
    if (result.toInt() == 1) co_return true;
    if (result.toInt() == 0) co_return false;
    co_return std::nullopt;
}

bool PaymentPageModel::canOpenInBrowser() const { return mayOpenInBrowser(QUrl(paymentUrl())); }

void PaymentPageModel::open() { _watch.open(); }

void PaymentPageModel::firstFrame() {
    auto checking = _watch.firstFrame();
    runDetached(std::move(checking));
}

void PaymentPageModel::checkByHand() {
    auto checking = _watch.checkByHand();
    runDetached(std::move(checking));
}

void PaymentPageModel::setPaused(bool paused) {
    auto setting = _watch.setPaused(paused);
    runDetached(std::move(setting));
}

void PaymentPageModel::pageChanged(const QString &url) {
    auto checking = _watch.pageChanged(url);
    runDetached(std::move(checking));
}

bool PaymentPageModel::mayLoad(const QString &url) const { return mayLoadInPaymentView(QUrl(url)); }

void PaymentPageModel::openInBrowser() {
    const QUrl url(paymentUrl());
    // QML may call this without reading canOpenInBrowser, so the same test runs again here.
    if (!mayOpenInBrowser(url)) {
        log(u"open external browser failed: not a safe https address"_s);
        return;
    }
    if (!QDesktopServices::openUrl(url)) log(u"open external browser failed: no browser took the address"_s);
}

void PaymentPageModel::log(const QString &line) const {
    // Addresses of the payment site carry the order's tokens.
    CommonPrint::instance().log(u"[Pay] "_s + Redact::originsIn(line));
}

void PaymentPageModel::close(int result) {
    if (_closed) return;
    _closed = true;
    Q_EMIT closed(result);
}

void PaymentPageModel::paymentCompleted() {
    // Sent before completed, so bindings already show the final state when the page reacts by
    // closing.
    Q_EMIT changed();
    Q_EMIT completed();
}
