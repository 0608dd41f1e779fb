#pragma once

#include "common/antiblock/gw_error.h"
#include "common/antiblock/gw_result.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class GatewayNeighboursSlot;
class GatewayRequestPath;
class GatewaySession;

// The network type the "/config" request reports; unset (the default): what
// the installed gateway neighbours observe. The scheduler context, the ticket
// and the observation always go through the gateway neighbours.
struct ConfigRequestHooks {
    std::function<QCoro::Task<QString>()> networkType;
};
[[nodiscard]] ConfigRequestHooks &configRequestHooks();
void resetConfigRequestHooks();

// The "/config" answer for all its users (guest mode, region access, the
// fallback plan, the check-in card): a cached answer younger than 20 s, else
// the request in flight (concurrent callers share it), else a new request.
// Failures are not cached and pass on; invalidating the region context drops
// the cache.
class GatewayConfig {
public:
    GatewayConfig(GatewayRequestPath &requests, GatewaySession &session, GatewayNeighboursSlot &neighbours);
    ~GatewayConfig();

    QCoro::Task<GwOutcome<GwResult>> fetch();
    // Forgets the cached answer and the request in flight.
    void clear();

    static constexpr qint64 kCacheMs = 20'000;
    static constexpr std::chrono::milliseconds kRegionSignalsLimit{150};

private:
    struct Flight;
    // One request; a successful answer for the current region context is cached.
    QCoro::Task<GwOutcome<GwResult>> fetchNetwork();

    GatewayRequestPath &_requests;
    GatewaySession &_session;
    GatewayNeighboursSlot &_neighbours;
    std::optional<GwResult> _cache;
    qint64 _cachedAtMs = 0;
    std::shared_ptr<Flight> _inFlight;
};
