/*
 * Loads the store's plans and keeps either the list or the reason there is none, calling _changed
 * before the request and after its outcome. A failure empties the list, so an error never stands
 * beside old plans.
 */
#include "common/store_lists/plan_list.h"

#include "common/store_catalog/store_plans.h"
#include "l10n/app_localizations.h"

PlanList::PlanList(PanelApi &api, std::function<void()> changed) : _api(api), _changed(std::move(changed)) {}

PlanList::~PlanList() { _lifetime.end(); }

QCoro::Task<> PlanList::fetch() {
    _loading = true;
    _error.clear();
    _changed();
    const Lifetime::Token life = _lifetime.token();
    const GwOutcome<Json> answer = co_await _api.getPlans();
    // The object may be gone after the wait, so no member is touched before this test.
    if (life.ended()) co_return;
    const AppLocalizations l;
    if (!answer.ok()) {
        _plans.clear();
        _error = l.fetchPlansFailed(answer.error().toString());
    } else if (auto plans = readStorePlans(answer.value()); plans.ok()) {
        _plans = plans.value();
    } else {
        _plans.clear();
        const StoreError &e = plans.error();
        _error = e.kind == StoreError::Kind::state ? e.message : l.fetchPlansFailed(e.message);
    }
    _loading = false;
    _changed();
}
