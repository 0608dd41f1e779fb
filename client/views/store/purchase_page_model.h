/*
 * Declares the QML face of a purchase. Most getters read straight from the PurchaseSession, so the
 * model keeps no copy that could go stale, and one changed signal tells bindings to read again.
 * Invokables pass the user's actions down to the session, which answers through the privately
 * inherited PurchaseScreen: a change, a message, a request to open a page and wait for it, or a
 * request to close. The signals carry those requests on to the page.
 */
#pragma once

// The purchase page for QML: the three steps of buying one plan over a
// purchase session, and the pages it opens (the existing-order page, the
// payment page), each handed to the page to push.

#include "common/clock.h"
#include "common/lifetime.h"
#include "common/store_purchase/purchase_session.h"

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// Forward declarations are enough for the pointers in the signals below; Q_MOC_INCLUDE gives the
// full types to the moc code, which needs them to register those pointers.
class PaymentPageModel;
class StoreOrdersModel;
class StoreSubscriptionRoles;

// PurchaseScreen is a private base: the session gets it as a reference from the constructor, while
// other code can't call its methods through this class.
class PurchasePageModel : public QObject, private PurchaseScreen {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the store services")
    Q_MOC_INCLUDE("views/store/payment_page_model.h")
    Q_MOC_INCLUDE("views/store/store_orders_model.h")
    Q_PROPERTY(int step READ step NOTIFY changed)
    Q_PROPERTY(QString stepTitle READ stepTitle NOTIFY changed)
    Q_PROPERTY(QString primaryLabel READ primaryLabel NOTIFY changed)
    Q_PROPERTY(bool primaryEnabled READ primaryEnabled NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool orderExists READ orderExists NOTIFY changed)
    Q_PROPERTY(QString purchaseError READ purchaseError NOTIFY changed)
    Q_PROPERTY(QString planName READ planName CONSTANT)
    Q_PROPERTY(QVariantList descriptionRuns READ descriptionRuns CONSTANT)
    Q_PROPERTY(QVariantList periods READ periods NOTIFY changed)
    Q_PROPERTY(QString periodLabel READ periodLabel NOTIFY changed)
    Q_PROPERTY(QString priceText READ priceText NOTIFY changed)
    Q_PROPERTY(QString bottomLabel READ bottomLabel NOTIFY changed)
    Q_PROPERTY(QString bottomAmount READ bottomAmount NOTIFY changed)
    Q_PROPERTY(bool useWallet READ useWallet NOTIFY changed)
    Q_PROPERTY(QStringList walletLines READ walletLines NOTIFY changed)
    Q_PROPERTY(bool walletLoading READ walletLoading NOTIFY changed)
    Q_PROPERTY(bool walletCanRefresh READ walletCanRefresh NOTIFY changed)
    Q_PROPERTY(QString walletAppliedText READ walletAppliedText NOTIFY changed)
    Q_PROPERTY(QString walletBalanceText READ walletBalanceText NOTIFY changed)
    Q_PROPERTY(QString couponText READ couponText NOTIFY changed)
    Q_PROPERTY(QString couponMessage READ couponMessage NOTIFY changed)
    Q_PROPERTY(bool couponValid READ couponValid NOTIFY changed)
    Q_PROPERTY(bool methodsLoading READ methodsLoading NOTIFY changed)
    Q_PROPERTY(bool methodsFailed READ methodsFailed NOTIFY changed)
    Q_PROPERTY(QVariantList methods READ methods NOTIFY changed)
    Q_PROPERTY(bool walletCoversAll READ walletCoversAll NOTIFY changed)

public:
    // The api, clock and subscription are held by reference and must outlive the model. The plan
    // is moved into the session, and planName, periods and the rest read it back from there.
    PurchasePageModel(PanelApi &api, Clock &clock, StoreSubscriptionRoles &subscription, Json plan,
                      const QString &period, QObject *parent = nullptr);
    ~PurchasePageModel() override;

    [[nodiscard]] int step() const { return _session.step(); }
    [[nodiscard]] QString stepTitle() const { return _session.stepTitle(); }
    [[nodiscard]] QString primaryLabel() const { return _session.primaryLabel(); }
    [[nodiscard]] bool primaryEnabled() const { return _session.primaryEnabled(); }
    [[nodiscard]] bool busy() const { return _session.busy(); }
    [[nodiscard]] bool orderExists() const { return _session.orderExists(); }
    [[nodiscard]] QString purchaseError() const { return _session.purchaseError(); }
    // Picks the name for the current locale. The property is CONSTANT, so a binding doesn't read
    // it again when changed is emitted.
    [[nodiscard]] QString planName() const;
    [[nodiscard]] QVariantList descriptionRuns() const;
    // Builds a new list at each read: one row per available period with key, label, price and
    // selected. A new selection therefore shows only after changed is emitted.
    [[nodiscard]] QVariantList periods() const;
    [[nodiscard]] QString periodLabel() const;
    [[nodiscard]] QString priceText() const;
    [[nodiscard]] QString bottomLabel() const { return _session.bottomLabel(); }
    [[nodiscard]] QString bottomAmount() const { return _session.bottomAmount(); }
    [[nodiscard]] bool useWallet() const { return _session.useWallet(); }
    // Also covers a wallet that is unavailable or rate limited, so the lines can hold a notice in
    // place of a balance.
    [[nodiscard]] QStringList walletLines() const;
    [[nodiscard]] bool walletLoading() const { return _session.wallet().loading(); }
    [[nodiscard]] bool walletCanRefresh() const { return _session.wallet().canRefresh(); }
    // Gives a dash until the wallet is ready, and walletBalanceText does so while there is no
    // wallet.
    [[nodiscard]] QString walletAppliedText() const;
    [[nodiscard]] QString walletBalanceText() const;
    [[nodiscard]] QString couponText() const { return _session.couponText(); }
    // No message and an empty message look the same to QML: both give an empty string.
    [[nodiscard]] QString couponMessage() const { return _session.couponMessage().value_or(QString()); }
    [[nodiscard]] bool couponValid() const { return _session.couponValid(); }
    [[nodiscard]] bool methodsLoading() const { return _session.methodsLoading(); }
    [[nodiscard]] bool methodsFailed() const { return _session.methodsFailed(); }
    // The method rows other than the wallet's: id, label, selected, enabled.
    [[nodiscard]] QVariantList methods() const;
    [[nodiscard]] bool walletCoversAll() const { return _session.walletCoversAll(); }

    // Returns at the session's first wait, not when loading is done; the page follows progress
    // through changed.
    Q_INVOKABLE void start();
    Q_INVOKABLE void selectPeriod(const QString &period);
    Q_INVOKABLE void setUseWallet(bool on);
    Q_INVOKABLE void setCouponText(const QString &text);
    // Takes the `id` of a row from methods(), not its position. Rows whose id is missing are
    // disabled and have nothing to pass here.
    Q_INVOKABLE void selectMethod(qint64 id);
    Q_INVOKABLE void refreshWallet();
    Q_INVOKABLE void refreshMethods();
    Q_INVOKABLE void checkCoupon();
    // The session decides what the press does; the page only shows primaryLabel and
    // primaryEnabled, so it needs no step logic of its own.
    Q_INVOKABLE void primary();
    // The app bar's back button.
    Q_INVOKABLE void back();
    // The system's back (the back key or mouse button, Alt+Left): closes only
    // where nothing would be lost, else a step back.
    Q_INVOKABLE void systemBack();

Q_SIGNALS:
    // The notify signal of all properties that aren't CONSTANT. One emission makes the bindings
    // read again, lists included, so it carries no hint of what changed.
    void changed();
    void message(const QString &text);
    // Push the existing-order page over this list of open orders (it owns itself).
    void existingOrdersRequested(StoreOrdersModel *orders);
    // Push the payment page. The page model belongs to the QML side from here on, and pay() waits
    // until it closes.
    void paymentRequested(PaymentPageModel *page);
    // Close the purchase page; with `orderCreated` the store shows its order tab and reloads it.
    void closeRequested(bool orderCreated);

private:
    // The overrides below are called by the session. Those that return nothing to wait for just
    // emit a signal.
    void purchaseChanged() override { Q_EMIT changed(); }
    void showMessage(const QString &text) override { Q_EMIT message(text); }
    // True once the existing-order page closed with no open order left, false when it closed or
    // vanished otherwise.
    QCoro::Task<bool> settleOpenOrders() override;
    // Passes on the payment page's answer: true for complete, false for Back, none for any other
    // way of closing.
    QCoro::Task<std::optional<bool>> pay(PaymentHandOff handOff) override;
    // Runs after the model may have been destroyed, so its code checks a lifetime token before it
    // emits.
    QCoro::Task<> fetchSubscription() override;
    void closePurchase(bool orderCreated) override { Q_EMIT closeRequested(orderCreated); }

    PanelApi &_api;
    Clock &_clock;
    StoreSubscriptionRoles &_subscription;
    // Constructed with *this as its screen, so it must not outlive the model; as a member it
    // can't.
    PurchaseSession _session;
    // Gives tokens to tasks that may finish after the page is gone. The destructor ends it before
    // any member is destroyed.
    Lifetime _lifetime;
};
