/*
 * Finds a way back to the gateway when the usual endpoints fail, by walking a plan of tiers.
 * runFallback() resolves the plan, hands it to the controller with a probe, then records the
 * outcome; rescueViaManifest() uses the same plan but goes straight to its last tier. Host tiers
 * just test whether a host can be reached, while the manifest tier can also add gateways to the
 * endpoint pool.
 */
#include "common/antiblock/gateway_fallback.h"

#include "common/antiblock/config_fetch.h"
#include "common/antiblock/endpoint_pool.h"
#include "common/antiblock/endpoint_refresh.h"
#include "common/antiblock/fallback_store.h"
#include "common/antiblock/gateway_client.h"
#include "common/antiblock/log.h"
#include "common/antiblock/network_targets.h"
#include "common/antiblock/oss_manifest.h"
#include "common/antiblock/rescue_bundle.h"
#include "common/antiblock/tls_probe.h"
#include "common/antiblock/trusted_roots.h"
#include "common/antiblock/transport.h"
#include "common/caught.h"

#include <QUrl>

using namespace Qt::StringLiterals;

QCoro::Task<FallbackConfig> resolveFallbackConfig(GatewayParts parts) {
    FallbackStore store(parts.prefs);
    try {
        auto fetch = parts.client.config().fetch();
        const auto answer = co_await fetch;
        if (answer && answer.value().code == 0 && answer.value().data) {
            // A plan is stored and used just when it both parses and is valid, so a poor answer
            // never overwrites the stored one. Such an answer, an error code or an exception all
            // lead on to the stored plan.
            if (const auto plan = FallbackConfig::tryParseRemote(*answer.value().data); plan && plan->valid()) {
                store.saveConfig(*plan);
                co_return *plan;
            }
        }
    } catch (...) {
        logCaught(u"[GW] fallback config fetch failed"_s);
    }
    if (const auto stored = store.loadFreshConfig()) co_return *stored;
    co_return FallbackConfig::builtIn();
}

QCoro::Task<bool> tlsReachable(QString host, std::chrono::milliseconds limit) {
    TlsProbeSpec spec;
    spec.address = host;
    spec.port = NetworkTargets::current().builtinPort;
    spec.serverName = host;
    spec.extraRoots = extraTrustedRoots();
    // Connecting and the handshake each get the full limit, so with 10,000 ms one host may take
    // about 20 seconds.
    spec.connectLimit = limit;
    spec.handshakeLimit = limit;
    auto probe = tlsProbe(spec);
    const auto ms = co_await probe;
    co_return ms.has_value();
}

QCoro::Task<bool> probeOss(GatewayParts parts, FallbackTier tier) {
    if (!tier.manifestUrl || tier.manifestUrl->isEmpty()) {
        if (!hasRescueSource()) co_return false;
        auto rescue = autoRescue(parts);
        co_return co_await rescue;
    }
    // The manifest steers where the client goes next: only over verified HTTPS.
    const QUrl url(*tier.manifestUrl);
    if (!url.isValid() || url.scheme() != u"https") {
        gwLog(u"fallback: manifest URL "_s + gwMaskUrl(*tier.manifestUrl) + u" is not https, ignored"_s);
        co_return false;
    }
    auto fetch = parts.transport.fetchText(*tier.manifestUrl);
    const auto text = co_await fetch;
    // Oversized text is refused before it is parsed.
    if (!text || text->size() > kMaxRescueBytes) co_return false;
    const auto manifest = OssManifest::tryParse(*text);
    if (!manifest) co_return false;
    FallbackStore(parts.prefs).saveOssManifest(manifest->version);
    if (!manifest->gateways.isEmpty()) {
        try {
            auto seed = parts.pool.seedFromHosts(manifest->gateways, manifest->gatewayIps);
            const auto added = co_await seed;
            // The refresh is started without waiting for it, and just when the pool gained a host;
            // a manifest that lists known gateways starts none.
            if (added && added.value() > 0) startRefreshInBackground(parts.client);
        } catch (...) {
            logCaught(u"[GW] manifest gateways not seeded"_s);
        }
    }
    // Success means the manifest held something usable, not that seeding worked: version 5 without
    // gateways gives true, version 0 without gateways gives false.
    co_return !manifest->gateways.isEmpty() || manifest->version > 0;
}

FallbackProbe defaultTierProbe(GatewayParts parts) {
    // The captured parts live in the closure, not in the coroutine frame, so the returned probe
    // must outlive each task it starts.
    return [parts](FallbackTier tier, QString key, int) -> QCoro::Task<bool> {
        if (key == u"last_resort") {
            auto oss = probeOss(parts, tier);
            co_return co_await oss;
        }
        for (const auto &host : tier.endpoints) {
            // A zero or negative timeout becomes 1 ms. Hosts are tried one after another, so the
            // tier's worst case grows with the length of its list.
            auto reach = tlsReachable(host, std::chrono::milliseconds(std::max(1, tier.timeoutMs)));
            if (co_await reach) co_return true;
        }
        co_return false;
    };
}

QCoro::Task<FallbackOutcome> runFallback(GatewayParts parts) {
    auto resolve = resolveFallbackConfig(parts);
    const FallbackConfig plan = co_await resolve;
    const FallbackController controller(plan);
    auto run = controller.run(defaultTierProbe(parts));
    const FallbackOutcome outcome = co_await run;
    FallbackTelemetry::record(outcome);
    // A failed walk leaves the last good tier as it was.
    if (outcome.ok) FallbackStore(parts.prefs).saveLastGood(outcome.tier);
    co_return outcome;
}

QCoro::Task<bool> rescueViaManifest(GatewayParts parts) {
    try {
        auto resolve = resolveFallbackConfig(parts);
        const FallbackConfig plan = co_await resolve;
        if (!plan.lastResort) co_return false;
        auto oss = probeOss(parts, *plan.lastResort);
        // Awaiting inside the try block brings an exception from the probe to the handler below.
        co_return co_await oss;
    } catch (...) {
        logCaught(u"[GW] rescue via manifest failed"_s);
        co_return false;
    }
}
