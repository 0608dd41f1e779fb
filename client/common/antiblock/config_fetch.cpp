#include "common/antiblock/config_fetch.h"

#include "common/antiblock/gateway_client.h"
#include "common/antiblock/region_signals.h"
#include "common/clock.h"
#include "common/completer.h"
#include "common/future_ext.h"

#include <QHash>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

qint64 nowMs() { return Clock::instance().now().toMSecsSinceEpoch(); }

ConfigRequestHooks defaults() { return {}; }

// The request in flight per client, with the region context it was sent in:
// a new context does not join a request of the old one.
struct Flight {
    int generation = 0;
    Completer<GwOutcome<GwResult>> done;
};
QHash<const GatewayClient *, std::shared_ptr<Flight>> &flights() {
    static QHash<const GatewayClient *, std::shared_ptr<Flight>> map;
    return map;
}

}  // namespace

ConfigRequestHooks &configRequestHooks() {
    static ConfigRequestHooks hooks = defaults();
    return hooks;
}

void resetConfigRequestHooks() { configRequestHooks() = defaults(); }

QCoro::Task<GwOutcome<GwResult>> fetchConfigNetwork(GatewayClient &client) {
    const ConfigRequestHooks hooks = configRequestHooks();
    const int generation = client.regionGeneration();
    const QString context = hooks.schedulerContext ? hooks.schedulerContext() : client.schedulerContext();
    const qint64 sequence =
        hooks.beginRequest ? hooks.beginRequest(context) : gatewayNeighbours().beginRequest(context).sequence;

    QString networkType = u"unknown"_s;
    try {
        auto type = hooks.networkType ? hooks.networkType() : client._observationNetworkType();
        networkType = co_await type;
    } catch (...) {
        networkType = u"unknown"_s;
    }
    auto collect = collectRegionSignals([&client] { return client.networkEpoch(); });
    auto bounded = FutureExt::withTimeout<nlohmann::ordered_json>(std::move(collect), kRegionSignalsLimit, [&client] {
        return nlohmann::ordered_json{{"schema_version", 1}, {"network_epoch", client.networkEpoch().toStdString()}};
    });
    nlohmann::ordered_json regionSignals;
    try {
        regionSignals = co_await bounded;
    } catch (...) {
        regionSignals = {{"schema_version", 1}, {"network_epoch", client.networkEpoch().toStdString()}};
    }

    nlohmann::ordered_json params;
    params["platform"] = "windows";
    params["region_signals"] = regionSignals;
    params["scheduler_context"] = context.toStdString();
    params["network_type"] = networkType.toStdString();
    params["capabilities"] = nlohmann::ordered_json::array({"network-observation-v1"});
    auto call = client._call(u"/config"_s, client.uid() > 0, params, u"control"_s);
    auto answer = co_await call;
    if (answer && answer.value().code == 0 && client.regionGeneration() == generation) {
        if (answer.value().data) {
            try {
                if (hooks.ingestObservation) hooks.ingestObservation(*answer.value().data, context, sequence);
                else gatewayNeighbours().ingestNetworkObservation(*answer.value().data, context, sequence);
            } catch (...) {}
        }
        client.configCache = answer.value();
        client.configCachedAtMs = nowMs();
    }
    co_return answer;
}

QCoro::Task<GwOutcome<GwResult>> fetchConfig(GatewayClient &client) {
    if (client.configCache && nowMs() - client.configCachedAtMs < kConfigCacheMs) co_return *client.configCache;
    if (const auto flight = flights().value(&client); flight && flight->generation == client.regionGeneration()) {
        auto shared = flight->done;
        co_return co_await shared;
    }
    auto flight = std::make_shared<Flight>();
    flight->generation = client.regionGeneration();
    flights().insert(&client, flight);
    GwOutcome<GwResult> result;
    try {
        auto request = fetchConfigNetwork(client);
        result = co_await request;
    } catch (...) {
        result = GwError::platform(GwError::Kind::other, u"config request failed"_s);
    }
    if (flights().value(&client) == flight) flights().remove(&client);
    flight->done.complete(result);
    co_return result;
}
