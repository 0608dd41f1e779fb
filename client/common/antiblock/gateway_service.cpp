/*
 * Holds the process-wide gateway objects and runs their start-up. Initialisation loads the stored
 * state first and then detaches the endpoint refresh and, if due, the address pick, so the caller
 * waits only for the loading.
 */
#include "common/antiblock/gateway_service.h"

#include "common/antiblock/cf_optimizer.h"
#include "common/antiblock/endpoint_pool.h"
#include "common/antiblock/endpoint_refresh.h"
#include "common/antiblock/gateway_client.h"
#include "common/antiblock/log.h"
#include "common/antiblock/rescue_bundle.h"
#include "common/antiblock/transport.h"
#include "common/antiblock/trusted_roots.h"
#include "common/app_path.h"
#include "common/detached_task.h"
#include "platform/keychain_secure_storage.h"
#include "platform/preferences_store.h"

using namespace Qt::StringLiterals;

namespace {

// The order of the members matters: the later ones are built from references to the earlier ones,
// so transport and prefs must come before pool, and client last.
struct SharedGateway {
    PreferencesStore prefs{AppPath::instance().sharedPreferencesPath()};
    KeychainSecureStorage secrets{u"Pelko VPN"_s};
    AntiblockTransport transport{TransportLimits{}, extraTrustedRoots()};
    EndpointPool pool{transport, prefs};
    GatewayClient client{transport, pool, prefs, secrets};
};

SharedGateway &shared() {
    static SharedGateway instance;
    return instance;
}

// The refresh of start-up and its one rescue; runs on after init returns.
QCoro::Task<> refreshWithRescue(GatewayParts parts) {
    auto refresh = refreshEndpoints(parts.client);
    const auto refreshed = co_await refresh;
    // Only a refusal leads to the rescue: an unreachable gateway is the
    // repair's business, not start-up's.
    if (!refreshed) {
        gwLog(u"start-up refresh failed, left to the repair: "_s + refreshed.error().toString());
        co_return;
    }
    // True means the endpoints were refreshed; false is the refusal that allows one rescue.
    if (refreshed.value()) co_return;
    auto rescue = autoRescue(parts);
    if (!(co_await rescue)) co_return;
    // The result is dropped, so a second refusal does not start another rescue.
    auto again = refreshEndpoints(parts.client);
    (void)co_await again;
}

}  // namespace

GatewayClient &gateway() { return shared().client; }

GatewayParts gatewayParts() {
    SharedGateway &g = shared();
    return {g.transport, g.pool, g.client, g.prefs};
}

QCoro::Task<GwOutcome<GwVoid>> initGatewayIfEnabled(GatewayParts parts) {
    auto init = parts.client.init();
    const auto loaded = co_await init;
    if (!loaded) co_return loaded.error();
    // Starts only after init has succeeded, as it works on the loaded state. The task gets its own
    // copy of the parts, but they are references, so the objects behind them must outlive it.
    runDetached(refreshWithRescue(parts));
    if (cfPrefStale(parts.pool)) runDetached(optimizeCloudflare(parts.pool));
    co_return GwVoid{};
}

QCoro::Task<GwOutcome<GwVoid>> initGatewayIfEnabled() {
    auto init = initGatewayIfEnabled(gatewayParts());
    co_return co_await init;
}
