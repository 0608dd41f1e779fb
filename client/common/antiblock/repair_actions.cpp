// The recovery paths of one gateway client, as a connection repair walks them.
#include "common/antiblock/cf_optimizer.h"
#include "common/antiblock/connection_repair.h"
#include "common/antiblock/endpoint_pool.h"
#include "common/antiblock/endpoint_refresh.h"
#include "common/antiblock/gateway_client.h"
#include "common/antiblock/gateway_fallback.h"
#include "common/antiblock/gateway_service.h"
#include "common/antiblock/rescue_bundle.h"

// Each action that needs the gateway parts captures its own copy. The copy lives in the stored
// function, not in the coroutine it starts, so the returned RepairActions must stay alive until a
// started task has finished.
RepairActions gatewayRepairActions(GatewayParts parts) {
    RepairActions a;
    a.pickCdn = [parts]() -> QCoro::Task<RepairCdnPick> {
        auto picking = optimizeCloudflare(parts.pool);
        const auto pick = co_await picking;
        // A failed write of the pick still leaves it in use; what counts is
        // whether any address answered.
        if (!pick) co_return RepairCdnPick{int(parts.pool.cfPrefIps().size()), false};
        co_return RepairCdnPick{pick.value().stored, pick.value().measured};
    };
    a.refreshEndpoints = [parts]() -> QCoro::Task<bool> {
        auto refreshing = refreshEndpoints(parts.client);
        const auto refreshed = co_await refreshing;
        // A refresh that ran without error but reports false still counts as a failed step.
        co_return refreshed.ok() && refreshed.value();
    };
    a.hasRescueSource = [] { return hasRescueSource(); };
    a.autoRescue = [parts]() -> QCoro::Task<bool> {
        auto rescuing = autoRescue(parts);
        co_return co_await rescuing;
    };
    a.rescueViaManifest = [parts]() -> QCoro::Task<bool> {
        auto manifest = rescueViaManifest(parts);
        co_return co_await manifest;
    };
    a.runFallback = [parts]() -> QCoro::Task<bool> {
        auto tiers = runFallback(parts);
        const FallbackOutcome outcome = co_await tiers;
        // The repair gets just the ok flag; the rest of the outcome ends here.
        co_return outcome.ok;
    };
    return a;
}

// Hands the overload that takes actions a fresh set built over gatewayParts() and reduces its
// result to one flag.
QCoro::Task<bool> repairConnection() {
    auto repair = repairConnection(gatewayRepairActions(gatewayParts()));
    const RepairResult result = co_await repair;
    co_return result.repaired;
}
