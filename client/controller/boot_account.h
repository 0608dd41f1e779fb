#pragma once

// The account as the boot road uses it, in two roles: the session side (the
// stored session, guest mode and the guest sign-up) and the access side (the
// user's information, the subscription's address and its download, the region
// check and the connection repair). Each job takes only the role it uses; the
// program's account is GatewayBootAccount (controller/gateway_boot_account.h).

#include "common/json.h"
#include "common/antiblock/region_access.h"
#include "common/request/http_client.h"
#include "common/result.h"

#include <QCoroTask>
#include <QString>

#include <optional>
#include <stdexcept>
#include <string>

class SubscriptionFunnelSink;

// Who is signed in, and the guest trial that signs in without an account.
class BootSession {
public:
    virtual ~BootSession() = default;
    // Reads the stored session and starts the gateway client from it.
    virtual QCoro::Task<> loadToken() = 0;
    // A complete session: a user id, both session keys.
    [[nodiscard]] virtual bool isLoggedIn() const = 0;
    virtual QCoro::Task<> clearToken() = 0;
    // Whether the operator offers guest mode (the cached answer when the
    // network fails).
    virtual QCoro::Task<bool> fetchGuestMode() = 0;
    // {"success", "fresh", "uid", "message"}; throws GatewayCallError when the
    // gateway fails.
    virtual QCoro::Task<Json> guest() = 0;
    [[nodiscard]] virtual bool isGuestSession() const = 0;
};

// What the boot fetches through the gateway, and the way there: the user's
// information and subscription, the region's access, the repair.
class BootAccess {
public:
    virtual ~BootAccess() = default;
    // {"data": map or null}; failures inside are swallowed.
    virtual QCoro::Task<Json> getUserInfo() = 0;
    // "gateway://subscription" with a complete session, else none.
    virtual QCoro::Task<std::optional<QString>> fetchSubscribeUrl() = 0;
    // The subscription at `url`; throws GatewayCallError when the gateway's
    // own subscription cannot be had.
    virtual QCoro::Task<Result<HttpResponse>> download(QString url, SubscriptionFunnelSink *funnel) = 0;
    virtual QCoro::Task<RegionAccessDecision> checkRegionAccess() = 0;
    // A new network: a region decision of the old one no longer holds.
    virtual void rotateRegionNetworkEpoch() = 0;
    // True when a repair found a way through.
    virtual QCoro::Task<bool> repairConnection() = 0;
};

// Both sides, as one object implements them.
class BootAccount : public BootSession, public BootAccess {};

// The token the session cells hold while signed in.
[[nodiscard]] QString signedInToken();

// The gateway's failure that the boot treats as an exception of the call.
struct GatewayCallError : std::runtime_error {
    GatewayCallError(const std::string &what, bool subscriptionUnavailable = false)
        : std::runtime_error(what), subscriptionUnavailable(subscriptionUnavailable) {}
    bool subscriptionUnavailable;
};
