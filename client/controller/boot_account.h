#pragma once

// The account as the boot road uses it: the stored session, guest mode and
// the guest sign-up, the user's information, the subscription's address and
// its download, the region check and the connection repair. The boot takes
// these as hooks; `gatewayAccount` makes them over one gateway client.

#include "common/json.h"
#include "common/antiblock/region_access.h"
#include "common/request/http_client.h"
#include "models/result.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class GatewayClient;
class SubscriptionFunnelSink;

struct BootAccount {
    // Reads the stored session and starts the gateway client from it.
    std::function<QCoro::Task<>()> loadToken{};
    // A complete session: a user id, both session keys.
    std::function<bool()> isLoggedIn{};
    std::function<QCoro::Task<>()> clearToken{};
    // Whether the operator offers guest mode (the cached answer when the
    // network fails).
    std::function<QCoro::Task<bool>()> fetchGuestMode{};
    // {"success", "fresh", "uid", "message"}; throws when the gateway fails.
    std::function<QCoro::Task<Json>()> guest{};
    std::function<bool()> isGuestSession{};
    // {"data": map or null}; failures inside are swallowed.
    std::function<QCoro::Task<Json>()> getUserInfo{};
    // "gateway://subscription" with a complete session, else none.
    std::function<QCoro::Task<std::optional<QString>>()> fetchSubscribeUrl{};
    std::function<QCoro::Task<Result<HttpResponse>>(QString url, SubscriptionFunnelSink *funnel)> download{};
    std::function<QCoro::Task<RegionAccessDecision>()> checkRegionAccess{};
    std::function<void()> rotateRegionNetworkEpoch{};
    // True when a repair found a way through.
    std::function<QCoro::Task<bool>()> repairConnection{};
};

// The token the session cells hold while signed in.
[[nodiscard]] QString signedInToken();

// The hooks over `client`; `download` serves "gateway://" addresses from its
// sealed subscription and every other address through `plainDownload`.
[[nodiscard]] BootAccount gatewayAccount(
    GatewayClient &client,
    std::function<QCoro::Task<Result<HttpResponse>>(QString url, SubscriptionFunnelSink *funnel)> plainDownload = {});

// The gateway's failure that the boot treats as an exception of the call.
struct GatewayCallError : std::runtime_error {
    GatewayCallError(const std::string &what, bool subscriptionUnavailable = false)
        : std::runtime_error(what), subscriptionUnavailable(subscriptionUnavailable) {}
    bool subscriptionUnavailable;
};
