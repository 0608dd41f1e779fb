/*
 * Asks the panel about one order and keeps the payment state from which the page's texts follow.
 * The timer, the first frame, the button, the return from a pause and an order page all lead to
 * check(), which drops a call while another runs, while paused or once finished. An answer first
 * updates the state, then may complete the order, and otherwise may stop the polling.
 */
#include "common/store_purchase/payment_watch.h"

#include "common/detached_task.h"
#include "common/json_fields.h"
#include "common/panel/shop_result.h"
#include "common/store_catalog/store_format.h"
#include "common/store_purchase/payment_web_policy.h"
#include "l10n/app_localizations.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace pelko::json;

namespace {

constexpr auto kPollInterval = 3s;

// The status and payment state of a check's data. A map gives both (its
// state none when absent); a bare integer is a status and clears the state;
// anything else keeps the state and has no status.
struct CheckReading {
    std::optional<qint64> status;
    bool replacesState = false;
    std::optional<QString> state;
};

CheckReading readCheck(const Json &data) {
    if (data.is_object()) {
        CheckReading r{toIntSafe(memberOf(data, "status")), true, std::nullopt};
        if (const Json *state = memberOf(data, "payment_state"); state && !state->is_null())
            r.state = state->is_string() ? QString::fromStdString(state->get<std::string>())
                                         : QString::fromStdString(state->dump());
        return r;
    }
    if (data.is_number_integer()) return {toIntSafe(&data), true, std::nullopt};
    return {};
}

// "paid" is not in this list because the order still has to be delivered, so polling goes on.
bool endsPolling(const std::optional<QString> &state) {
    static const QStringList final{u"review"_s, u"refund_pending"_s, u"refunded"_s, u"failed"_s, u"canceled"_s};
    return state && final.contains(*state);
}

}  // namespace

// The first state is read from _order, which is initialised before _state; the parameter has
// already been moved from by then.
PaymentWatch::PaymentWatch(PaymentOrder order, OrderCheck check, Clock &clock, PaymentWatchHost &host)
    : _order(std::move(order)), _check(std::move(check)), _host(host), _state(_order.state) {
    _poll = clock.createTimer([this] {
        // The timer's callback cannot wait, so the check runs detached. It is silent, or a lost
        // connection would raise a notice at every tick.
        auto ticking = this->check(true);
        runDetached(std::move(ticking));
    });
}

PaymentWatch::~PaymentWatch() { _lifetime.end(); }

void PaymentWatch::open() { _poll->start(kPollInterval, true); }

QCoro::Task<> PaymentWatch::firstFrame() { co_await check(true); }

QCoro::Task<> PaymentWatch::checkByHand() { co_await check(false); }

QCoro::Task<> PaymentWatch::setPaused(bool paused) {
    const bool resumed = _paused && !paused;
    // Stored before the check, which refuses to run while _paused is set.
    _paused = paused;
    if (resumed) co_await check(true);
}

QCoro::Task<> PaymentWatch::pageChanged(QString url) {
    if (isOrderPage(url)) co_await check(true);
}

bool PaymentWatch::polling() const { return _poll->isActive(); }

bool PaymentWatch::awaited() const { return !_state || *_state == u"creating" || *_state == u"pending"; }

QString PaymentWatch::statusMessage() const {
    // Past this test _state holds a value, which the dereferences below rely on.
    if (awaited()) return {};
    const AppLocalizations l;
    if (*_state == u"paid" || *_state == u"delivered") return l.paymentReceivedPending();
    if (*_state == u"refunded") return l.paymentRefunded();
    if (*_state == u"failed" || *_state == u"canceled") return l.paymentCanceled();
    return l.paymentReviewRequired();
}

QString PaymentWatch::amountBand() const {
    if (!_order.amountText) return {};
    return awaited() ? AppLocalizations().amountDue(*_order.amountText) : *_order.amountText;
}

QString PaymentWatch::buttonLabel() const {
    const AppLocalizations l;
    return awaited() ? l.iHavePaid() : l.refresh();
}

QCoro::Task<> PaymentWatch::check(bool silent) {
    // The pause is tested only here, so an answer already on its way when the window is hidden is
    // still applied.
    if (_finished || _checking || _paused) co_return;
    _checking = true;
    const Lifetime::Token life = _lifetime.token();
    const AppLocalizations l;
    auto asking = _check(_order.tradeNo);
    const GwOutcome<Json> answer = co_await std::move(asking);
    if (life.ended()) co_return;
    const auto data = answer.ok() ? requireShopResult(answer.value(), l.paymentStatusQueryFailed())
                                  : Result<Json, ShopFailure>::failure({l.paymentStatusQueryFailed()});
    if (!data.ok()) {
        // State and timer are left alone on a failure, so the next tick simply asks again.
        if (!silent) _host.showMessage(l.paymentStatusQueryFailed());
        _checking = false;
        co_return;
    }
    const CheckReading reading = readCheck(data.value());
    if (reading.replacesState) {
        _state = reading.state;
        _host.paymentChanged();
    }
    const bool complete = reading.status == 3 || reading.status == 4;
    // A status of 3 with no payment state completes the order; with "paid" it does not until a
    // later answer says "delivered".
    if (complete && (!_state || *_state == u"delivered")) {
        _finished = true;
        // Everything is settled before the host is told, since the page closes on that call and
        // this object may go with it.
        _poll->stop();
        _checking = false;
        _host.paymentCompleted();
        co_return;
    }
    // Stopping the timer does not set _finished, so the button can still check. A status of 2
    // without a state becomes "canceled", which ends awaited() and brings up the cancelled text.
    if (endsPolling(_state) || reading.status == 2) {
        _poll->stop();
        if (!_state) _state = u"canceled"_s;
        _host.paymentChanged();
    }
    if (!silent && awaited()) _host.showMessage(l.paymentNotReceived());
    _checking = false;
}
