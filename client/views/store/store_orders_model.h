#pragma once

// The store's order tab (or, open orders only, the existing-order page) for
// QML: the rows, and the dialogs and pages paying or cancelling an order asks
// for, each answered by the page through an invokable.

#include "common/clock.h"
#include "common/lifetime.h"
#include "common/store_lists/order_history.h"
#include "common/store_catalog/store_orders.h"
#include "common/store_lists/order_history_screen.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

class PageAnswer;
class PaymentPageModel;
class StoreSubscriptionRoles;

class StoreOrdersModel : public QObject, private OrderHistoryScreen {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the store services")
    Q_MOC_INCLUDE("views/store/payment_page_model.h")
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool openOnly READ openOnly CONSTANT)

public:
    // A row's `status`: the order's state, by name for the views (-1 unknown).
    enum OrderStatus {
        OrderUnknown = -1,
        OrderPendingPayment = int(OrderState::pendingPayment),
        OrderProvisioning = int(OrderState::provisioning),
        OrderCancelled = int(OrderState::cancelled),
        OrderCompleted = int(OrderState::completed),
        OrderDeducted = int(OrderState::deducted),
    };
    Q_ENUM(OrderStatus)

    StoreOrdersModel(PanelApi &api, Clock &clock, StoreSubscriptionRoles &subscription, bool openOnly,
                     QObject *parent = nullptr);
    ~StoreOrdersModel() override;

    [[nodiscard]] QVariantList rows() const { return _rows; }
    [[nodiscard]] bool loading() const { return _history.loading(); }
    [[nodiscard]] QString error() const { return _history.error(); }
    [[nodiscard]] bool busy() const { return _history.busy(); }
    [[nodiscard]] bool openOnly() const { return _openOnly; }

    Q_INVOKABLE void fetch();
    Q_INVOKABLE void payOrder(int position);
    Q_INVOKABLE void cancelOrder(int position);
    // The method dialog's choice: a row of the offered methods, or -1.
    Q_INVOKABLE void answerMethod(int row);
    Q_INVOKABLE void answerCancel(bool yes);
    // The existing-order page closed: true when no open order was left.
    Q_INVOKABLE void closePage(bool settled);

Q_SIGNALS:
    void changed();
    void message(const QString &text);
    void methodChoiceRequested(const QVariantList &methods);
    void cancelConfirmationRequested();
    // Push the payment page over this model; it owns itself from then on.
    void paymentRequested(PaymentPageModel *page);
    // Open orders only, and none is left: the page holding the list closes.
    void openOrdersSettled();
    void pageClosed(bool settled);

private:
    void ordersChanged() override;
    void showMessage(const QString &text) override;
    QCoro::Task<std::optional<Json>> chooseMethod(std::vector<Json> methods) override;
    QCoro::Task<bool> confirmCancel() override;
    QCoro::Task<std::optional<bool>> pay(PaymentHandOff handOff) override;
    QCoro::Task<> fetchSubscription() override;
    void noOpenOrderLeft() override;

    PanelApi &_api;
    Clock &_clock;
    StoreSubscriptionRoles &_subscription;
    bool _openOnly;
    OrderHistory _history;
    QVariantList _rows;
    std::unique_ptr<PageAnswer> _methodAnswer;
    std::unique_ptr<PageAnswer> _cancelAnswer;
    bool _pageClosed = false;
    Lifetime _lifetime;
};
