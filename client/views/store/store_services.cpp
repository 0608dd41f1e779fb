/*
 * Owns the plan list and the orders model, and keeps the plan rows that QML shows. fetchPlans
 * starts a fetch that nobody waits for; when PlanList calls back, plansUpdated rebuilds the rows
 * and emits plansChanged, which also announces the loading and error properties. createPurchase
 * goes back from a row's index to the raw plan, so rows and plans must stay in the same order.
 */
#include "views/store/store_services.h"

#include "common/detached_task.h"
#include "common/store_lists/plan_list.h"
#include "common/store_purchase/store_subscription.h"
#include "l10n/intl/intl_lookup.h"
#include "views/store/purchase_page_model.h"
#include "views/store/store_orders_model.h"
#include "views/store/store_rows.h"

#include <QJSEngine>

using namespace Qt::StringLiterals;

// _subscription is declared before _orders in the class, so it is set before the orders model gets
// a reference to it and destroyed after that model.
StoreServices::StoreServices(PanelApi &api, Clock &clock, std::unique_ptr<StoreSubscriptionRoles> subscription,
                             QObject *parent)
    : QObject(parent), _api(api), _clock(clock), _subscription(std::move(subscription)),
      _planList(std::make_unique<PlanList>(api, [this] { plansUpdated(); })),
      _orders(std::make_unique<StoreOrdersModel>(api, clock, *_subscription, false)) {}

StoreServices::~StoreServices() = default;

bool StoreServices::plansLoading() const { return _planList->loading(); }

QString StoreServices::plansError() const { return _planList->error(); }

void StoreServices::fetchPlans() {
    auto fetching = _planList->fetch();
    runDetached(std::move(fetching));
}

PurchasePageModel *StoreServices::createPurchase(int row, const QString &period) {
    const std::vector<Json> &plans = _planList->plans();
    // An index outside the current list gives a null pointer, which the caller has to expect.
    if (row < 0 || static_cast<std::size_t>(row) >= plans.size()) return nullptr;
    auto *page = std::make_unique<PurchasePageModel>(_api, _clock, *_subscription,
                                                     plans.at(static_cast<std::size_t>(row)), period)
                     .release();
    // The page destroys it when it closes; the engine may collect it too.
    QJSEngine::setObjectOwnership(page, QJSEngine::JavaScriptOwnership);
    return page;
}

void StoreServices::plansUpdated() {
    QVariantList rows;
    const QString locale = l10n::currentLocaleName();
    // One row for each plan, none skipped: createPurchase uses the row number as the index into
    // plans().
    for (const Json &plan : _planList->plans()) rows.append(planCardRow(plan, locale));
    _plans = rows;
    Q_EMIT plansChanged();
}
