#pragma once

// Follows one checked-out order until the panel reports it complete: checks
// its status every 3 s, when the window comes back and when the payment site
// returns to an order page, and on the user's request. Completion is reported
// once. Checks never overlap: one that would is dropped, not queued.

#include "common/antiblock/gw_error.h"
#include "common/clock.h"
#include "common/json.h"
#include "common/lifetime.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// What the checkout gave the payment page.
struct PaymentOrder {
    QString tradeNo;
    QString paymentUrl;  // empty when the checkout already counts as paid
    std::optional<QString> state;
    std::optional<QString> amountText;
    std::optional<QString> walletAppliedText;
    std::optional<QString> walletAtCheckoutText;
};

class PaymentWatchHost {
public:
    virtual ~PaymentWatchHost() = default;
    virtual void paymentChanged() = 0;
    virtual void showMessage(const QString &text) = 0;
    // The order is complete: the page closes with true.
    virtual void paymentCompleted() = 0;
};

// The panel's order check: the shop result map of `/order/check`.
using OrderCheck = std::function<QCoro::Task<GwOutcome<Json>>(QString tradeNo)>;

class PaymentWatch {
public:
    PaymentWatch(PaymentOrder order, OrderCheck check, Clock &clock, PaymentWatchHost &host);
    ~PaymentWatch();
    PaymentWatch(const PaymentWatch &) = delete;
    PaymentWatch &operator=(const PaymentWatch &) = delete;

    // The page is open: the poll starts; the page's first frame then calls firstFrame().
    void open();
    QCoro::Task<> firstFrame();
    // The "I've paid" / "Refresh" button.
    QCoro::Task<> checkByHand();
    // The window was minimised or hidden (paused), or came back: coming back checks once.
    QCoro::Task<> setPaused(bool paused);
    // The payment site moved; an order page means the user may have paid.
    QCoro::Task<> pageChanged(QString url);

    [[nodiscard]] const PaymentOrder &order() const { return _order; }
    [[nodiscard]] const std::optional<QString> &state() const { return _state; }
    [[nodiscard]] bool checking() const { return _checking; }
    [[nodiscard]] bool finished() const { return _finished; }
    [[nodiscard]] bool polling() const;
    // Still waiting for the user to pay: no state, "creating" or "pending".
    [[nodiscard]] bool awaited() const;
    // The status line shown once the payment is no longer awaited; empty while it is.
    [[nodiscard]] QString statusMessage() const;
    [[nodiscard]] QString amountBand() const;
    [[nodiscard]] QString buttonLabel() const;
    // The web payment and QR tabs: a payment address and a payment still awaited.
    [[nodiscard]] bool showsPaymentTabs() const { return !_order.paymentUrl.isEmpty() && awaited(); }

private:
    QCoro::Task<> check(bool silent);

    PaymentOrder _order;
    OrderCheck _check;
    PaymentWatchHost &_host;
    std::unique_ptr<ClockTimer> _poll;
    std::optional<QString> _state;
    bool _checking = false;
    bool _finished = false;
    bool _paused = false;
    Lifetime _lifetime;
};
