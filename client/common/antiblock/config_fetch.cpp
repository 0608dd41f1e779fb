/*
 * Obtains the "/config" answer in two layers: fetch() chooses between the cache, joining a running
 * request and sending one, while fetchNetwork() gathers the parameters, sends the request and
 * stores a good answer. Both rely on the region generation of the request path, read before
 * sending and compared later, so an answer from an older region context still reaches its callers
 * but not the cache. Trouble while gathering the network type or the region signals leads to plain
 * substitutes, not to a failed request.
 */
#include "common/antiblock/config_fetch.h"

#include "common/antiblock/gateway_neighbours.h"
#include "common/antiblock/gateway_request_path.h"
#include "common/antiblock/gateway_session.h"
#include "common/antiblock/region_signals.h"
#include "common/caught.h"
#include "common/clock.h"
#include "common/completer.h"
#include "common/future_ext.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace {

qint64 nowMs() { return Clock::instance().now().toMSecsSinceEpoch(); }

ConfigRequestHooks defaults() { return {}; }

}  // namespace

// The request in flight, with the region context it was sent in: a new context
// does not join a request of the old one.
struct GatewayConfig::Flight {
    int generation = 0;
    Completer<GwOutcome<GwResult>> done;
};

// The reference lets a caller change the shared hooks in place. Each request copies them when it
// starts, so a change affects later requests only.
ConfigRequestHooks &configRequestHooks() {
    static ConfigRequestHooks hooks = defaults();
    return hooks;
}

void resetConfigRequestHooks() { configRequestHooks() = defaults(); }

GatewayConfig::GatewayConfig(GatewayRequestPath &requests, GatewaySession &session, GatewayNeighboursSlot &neighbours)
    : _requests(requests), _session(session), _neighbours(neighbours) {}

GatewayConfig::~GatewayConfig() = default;

// Dropping the flight only keeps new callers from joining it; fetch() holds its own pointer and
// still completes it for those already waiting.
void GatewayConfig::clear() {
    _cache.reset();
    _cachedAtMs = 0;
    _inFlight.reset();
}

QCoro::Task<GwOutcome<GwResult>> GatewayConfig::fetchNetwork() {
    const ConfigRequestHooks hooks = configRequestHooks();
    const int generation = _requests.regionGeneration();
    const QString context = schedulerContextFor(_neighbours.current(), _session.uid());
    // Context and sequence are taken before the first suspension and go back with the observation,
    // so both belong to the sending of this request and not to the arrival of its answer.
    const qint64 sequence = _neighbours.current().beginRequest(context).sequence;

    QString networkType = u"unknown"_s;
    try {
        auto type = hooks.networkType ? hooks.networkType() : observationNetworkType(_neighbours.shared());
        networkType = co_await type;
    } catch (...) {
        logCaught(u"[GW] network type unknown"_s);
        networkType = u"unknown"_s;
    }
    // Used twice: as the value when the signals take longer than 150 ms, and as the substitute
    // when collecting them throws.
    const auto epochOnly = [this] {
        return nlohmann::ordered_json{{"schema_version", 1}, {"network_epoch", _requests.networkEpoch().toStdString()}};
    };
    auto collect = collectRegionSignals([this] { return _requests.networkEpoch(); });
    auto bounded = FutureExt::withTimeout<nlohmann::ordered_json>(std::move(collect), kRegionSignalsLimit, epochOnly);
    nlohmann::ordered_json regionSignals;
    try {
        regionSignals = co_await bounded;
    } catch (...) {
        logCaught(u"[GW] region signals unavailable"_s);
        regionSignals = epochOnly();
    }

    nlohmann::ordered_json params;
    params["platform"] = "windows";
    params["region_signals"] = regionSignals;
    params["scheduler_context"] = context.toStdString();
    params["network_type"] = networkType.toStdString();
    params["capabilities"] = nlohmann::ordered_json::array({"network-observation-v1"});
    auto call = _requests.call(u"/config"_s, _session.uid() > 0, params, u"control"_s);
    auto answer = co_await call;
    // With generation 4 at the start and 5 now, the answer is returned but neither observed nor
    // cached.
    if (answer && answer.value().code == 0 && _requests.regionGeneration() == generation) {
        if (answer.value().data) {
            try {
                _neighbours.current().ingestNetworkObservation(*answer.value().data, context, sequence);
            } catch (...) {
                reportCaught(u"[GW] network observation not taken"_s);
            }
        }
        _cache = answer.value();
        // The age counts from the arrival of the answer, not from the sending.
        _cachedAtMs = nowMs();
    }
    co_return answer;
}

QCoro::Task<GwOutcome<GwResult>> GatewayConfig::fetch() {
    // An answer cached at 100,000 ms is served up to 119,999 ms; at 120,000 ms the difference is
    // no longer below 20,000 and a new request follows.
    if (_cache && nowMs() - _cachedAtMs < kCacheMs) co_return std::as_const(*_cache);  // a copy: the cache stays whole
    if (_inFlight && _inFlight->generation == _requests.regionGeneration()) {
        // The completer is copied because _inFlight may be reset or replaced while this caller
        // waits.
        auto shared = _inFlight->done;
        co_return co_await shared;
    }
    auto flight = std::make_shared<Flight>();
    flight->generation = _requests.regionGeneration();
    // Set before the first suspension, so that a caller arriving meanwhile finds it and joins.
    _inFlight = flight;
    GwOutcome<GwResult> result;
    try {
        auto request = fetchNetwork();
        result = co_await request;
    } catch (...) {
        // An exception becomes an error outcome here, because leaving early would skip complete()
        // and the joined callers would never resume.
        reportCaught(u"[GW] config request failed"_s);
        result = GwError::platform(GwError::Kind::other, u"config request failed"_s);
    }
    // Only the own flight is removed, since a newer one may have taken its place. This comes
    // before complete(), so a caller resumed by it cannot join a finished flight.
    if (_inFlight == flight) _inFlight.reset();
    flight->done.complete(result);
    co_return result;
}
