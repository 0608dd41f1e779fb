#pragma once

// The store's models, made once with the home screen: the plan tab and the
// order tab live as long as the store page is kept; each purchase gets a
// model of its own, owned by its page.

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

class Clock;
class PanelApi;
class PlanList;
class PurchasePageModel;
class StoreOrdersModel;
class StoreSubscriptionRoles;

class StoreServices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the home services")
    Q_MOC_INCLUDE("views/store/purchase_page_model.h")
    Q_MOC_INCLUDE("views/store/store_orders_model.h")
    Q_PROPERTY(QVariantList plans READ plans NOTIFY plansChanged)
    Q_PROPERTY(bool plansLoading READ plansLoading NOTIFY plansChanged)
    Q_PROPERTY(QString plansError READ plansError NOTIFY plansChanged)
    Q_PROPERTY(StoreOrdersModel *orders READ orders CONSTANT)

public:
    StoreServices(PanelApi &api, Clock &clock, std::unique_ptr<StoreSubscriptionRoles> subscription,
                  QObject *parent = nullptr);
    ~StoreServices() override;

    [[nodiscard]] QVariantList plans() const { return _plans; }
    [[nodiscard]] bool plansLoading() const;
    [[nodiscard]] QString plansError() const;
    [[nodiscard]] StoreOrdersModel *orders() const { return _orders.get(); }

    Q_INVOKABLE void fetchPlans();
    // The purchase of the plan in row `row` for `period`; owned by the page that asked.
    Q_INVOKABLE PurchasePageModel *createPurchase(int row, const QString &period);

Q_SIGNALS:
    void plansChanged();

private:
    void plansUpdated();

    PanelApi &_api;
    Clock &_clock;
    std::unique_ptr<StoreSubscriptionRoles> _subscription;
    std::unique_ptr<PlanList> _planList;
    QVariantList _plans;
    std::unique_ptr<StoreOrdersModel> _orders;
};
