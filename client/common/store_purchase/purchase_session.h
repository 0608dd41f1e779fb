#pragma once

// One purchase of one plan, from the period step to the payment page: the
// state of the three steps and what the primary button does. A purchase
// creates at most one order: once the server gave a trade number every
// further press pays that order, and an open order on the account sends the
// user to settle it before anything is created.

#include "common/clock.h"
#include "common/json.h"
#include "common/lifetime.h"
#include "common/panel/panel_api.h"
#include "common/store_purchase/purchase_screen.h"
#include "common/store_purchase/wallet_loader.h"

#include <QCoroTask>
#include <QString>

#include <optional>
#include <vector>

class PurchaseSession {
public:
    enum Step { periodStep = 0, reviewStep = 1, paymentStep = 2 };

    PurchaseSession(PanelApi &api, Clock &clock, PurchaseScreen &screen, Json plan, const QString &period);
    ~PurchaseSession();
    PurchaseSession(const PurchaseSession &) = delete;
    PurchaseSession &operator=(const PurchaseSession &) = delete;

    // The page's first load: the payment methods.
    QCoro::Task<> start();

    // Input.
    void selectPeriod(const QString &period);
    QCoro::Task<> setUseWallet(bool on);
    void setCouponText(const QString &text);
    void selectMethod(qint64 id);
    QCoro::Task<> refreshWallet(bool force = false);
    QCoro::Task<> refreshPaymentMethods();
    QCoro::Task<> checkCoupon();
    // The primary button: the next step, or on the last the order.
    QCoro::Task<> primary();
    // The page's back button.
    void back();
    // The system's back action: closes only where nothing would be lost.
    void systemBack();
    void goToStep(int step);

    // State.
    [[nodiscard]] const Json &plan() const { return _plan; }
    [[nodiscard]] int step() const { return _step; }
    [[nodiscard]] bool busy() const { return _busy; }
    [[nodiscard]] const QString &purchaseError() const { return _purchaseError; }
    [[nodiscard]] const std::optional<QString> &tradeNo() const { return _tradeNo; }
    [[nodiscard]] bool orderExists() const { return _orderExists; }
    [[nodiscard]] const QString &selectedPeriod() const { return _period; }
    [[nodiscard]] bool useWallet() const { return _useWallet; }
    [[nodiscard]] const WalletLoader &wallet() const { return _wallet; }
    [[nodiscard]] const QString &couponText() const { return _coupon; }
    [[nodiscard]] const std::optional<QString> &couponMessage() const { return _couponMessage; }
    [[nodiscard]] bool couponValid() const { return _couponValid; }
    [[nodiscard]] const std::vector<Json> &methods() const { return _methods; }
    [[nodiscard]] bool methodsLoading() const { return _methodsLoading; }
    [[nodiscard]] bool methodsFailed() const { return _methodsFailed; }
    [[nodiscard]] std::optional<qint64> selectedMethod() const { return _method; }

    // Derived.
    [[nodiscard]] qint64 priceCents() const;
    [[nodiscard]] qint64 walletAppliedCents() const;
    [[nodiscard]] qint64 remainingCents() const { return priceCents() - walletAppliedCents(); }
    // The bottom amount: the price on the period step, then what is left to pay ("—" while the wallet is not ready).
    [[nodiscard]] QString bottomLabel() const;
    [[nodiscard]] QString bottomAmount() const;
    [[nodiscard]] QString stepTitle() const;
    [[nodiscard]] QString primaryLabel() const;
    [[nodiscard]] bool primaryEnabled() const;
    // The wallet pays everything and is the chosen method: the payment step shows it alone.
    [[nodiscard]] bool walletCoversAll() const;
    // The body of the order as it is created, keys in their order.
    [[nodiscard]] Json orderBody() const;

private:
    struct Failure {
        std::optional<QString> shopMessage;  // none: the gateway could not be used
    };

    QCoro::Task<> purchase();
    QCoro::Task<Result<bool, Failure>> resolveExistingOrders();
    QCoro::Task<> handleCreateFailure(Failure failure);
    QCoro::Task<> initiatePayment(QString tradeNo);
    void chooseMethod();
    void changed() { _screen.purchaseChanged(); }

    PanelApi &_api;
    PurchaseScreen &_screen;
    Json _plan;
    QString _period;
    int _step = periodStep;
    bool _busy = false;
    QString _purchaseError;
    bool _orderExists = false;
    std::optional<QString> _tradeNo;
    QString _coupon;
    std::optional<QString> _couponMessage;
    bool _couponValid = false;
    bool _useWallet = false;
    std::vector<Json> _methods;
    bool _methodsLoading = true;
    bool _methodsFailed = false;
    std::optional<qint64> _method;
    WalletLoader _wallet;
    Lifetime _lifetime;
};
