#pragma once

#include "common/antiblock/gw_error.h"
#include "common/antiblock/gw_result.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

class GatewayClient;

// What the "/config" request asks of the scheduling side. Unset functions
// (the default) go to the client's scheduler context and network type and to
// the installed gateway neighbours; tests set their own.
struct ConfigRequestHooks {
    std::function<QString()> schedulerContext;
    std::function<qint64(const QString &context)> beginRequest;  // the ticket's sequence number
    std::function<QCoro::Task<QString>()> networkType;
    std::function<void(const nlohmann::ordered_json &data, const QString &context, qint64 sequence)> ingestObservation;
};
[[nodiscard]] ConfigRequestHooks &configRequestHooks();
void resetConfigRequestHooks();

// The "/config" answer for every user of it: a cached answer younger than
// 20 s, else the request in flight (concurrent callers share it), else a new
// request. Failures are not cached and pass on.
QCoro::Task<GwOutcome<GwResult>> fetchConfig(GatewayClient &client);
// One "/config" request; a successful answer for the current region context is cached.
QCoro::Task<GwOutcome<GwResult>> fetchConfigNetwork(GatewayClient &client);

inline constexpr qint64 kConfigCacheMs = 20'000;
inline constexpr std::chrono::milliseconds kRegionSignalsLimit{150};
