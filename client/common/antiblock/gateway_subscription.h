#pragma once

#include "common/antiblock/gw_error.h"
#include "common/antiblock/subscription_result.h"

#include <qcoro/qcorotask.h>

#include <optional>

class GatewayNeighboursSlot;
class GatewayRequestPath;
class GatewaySession;
class SubscriptionFunnelSink;

// The sealed subscription of the signed-in account: fetched over the request
// path, opened with the session's AES key, kept for 20 s, and served from that
// cache at any age when the network fails or the gateway answers with an error
// other than "no plan" (marked with that failure). The stages are reported to the funnel when one is
// given.
class GatewaySubscription {
public:
    GatewaySubscription(GatewayRequestPath &requests, GatewaySession &session, GatewayNeighboursSlot &neighbours);

    QCoro::Task<GwOutcome<SubscriptionResult>> fetch(bool force = false, SubscriptionFunnelSink *funnel = nullptr);
    // Forgets the cached result: the account it was opened for is gone or changed.
    void drop();
    [[nodiscard]] const std::optional<SubscriptionResult> &cached() const { return _cache; }

    static constexpr qint64 kFreshMs = 20'000;

private:
    // The cached result, marked as standing in for the failed fetch.
    [[nodiscard]] SubscriptionResult staleCopy(const GwError &failure) const;

    GatewayRequestPath &_requests;
    GatewaySession &_session;
    GatewayNeighboursSlot &_neighbours;
    std::optional<SubscriptionResult> _cache;
    qint64 _cachedAtMs = 0;
};
