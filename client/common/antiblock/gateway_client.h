#pragma once

#include "common/antiblock/gateway_neighbours.h"
#include "common/antiblock/gw_error.h"
#include "common/antiblock/gw_result.h"
#include "common/antiblock/region_access.h"
#include "common/antiblock/subscription_result.h"
#include "common/request/request_environment.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

class AntiblockTransport;
class EndpointPool;
class GatewayConfig;
class GatewayRequestPath;
class GatewaySession;
class GatewaySubscription;
class PreferencesStore;
class SecureStorage;
class SubscriptionFunnelSink;

// The one client of the operator's gateway, as its callers use it. It puts
// together the session and its keys, the request path over the endpoint pool,
// the sealed subscription and the shared "/config" answer, keeps them in step: a new or ended session invalidates the region context and
// the cached subscription, and an invalidated region context drops the
// "/config" answer, and makes the gateway's operations over them, each shaping
// the answer for its callers (session-gated reads answer their empty value
// without a session and send nothing). Each part is reachable for the recovery paths and tests.
class GatewayClient final : public SubscriptionSource {
public:
    GatewayClient(AntiblockTransport &transport, EndpointPool &pool, PreferencesStore &prefs, SecureStorage &secrets);
    ~GatewayClient() override;
    GatewayClient(const GatewayClient &) = delete;
    GatewayClient &operator=(const GatewayClient &) = delete;

    // Loads the endpoint pool and the stored session; derives and stores the
    // install id on first start. A partly stored session counts as none.
    QCoro::Task<GwOutcome<GwVoid>> init();
    QCoro::Task<void> logout();
    // After a network change or before a region retry: a new scheduler
    // context and a new region context.
    void rotateRegionNetworkEpoch();

    [[nodiscard]] GatewaySession &session() { return *_session; }
    [[nodiscard]] const GatewaySession &session() const { return *_session; }
    [[nodiscard]] GatewayRequestPath &requests() { return *_requests; }
    [[nodiscard]] GatewaySubscription &subscription() { return *_subscription; }
    [[nodiscard]] GatewayConfig &config() { return *_config; }
    [[nodiscard]] EndpointPool &pool() { return _pool; }

    [[nodiscard]] bool hasSession() const;
    [[nodiscard]] bool isGuestSession() const;
    [[nodiscard]] qint64 uid() const;
    [[nodiscard]] QString email() const;
    [[nodiscard]] QString installId() const;
    // The id of the endpoint that last carried a "control" request.
    [[nodiscard]] std::optional<qint64> lastEndpointId() const;
    [[nodiscard]] std::optional<nlohmann::ordered_json>
    signRetentionEvent(const QString &activityDate, const QString &eventId, const QString &eventType) const;

    // The sealed subscription (20 s cache; the last good result when the
    // network fails; never the cache for "no plan").
    QCoro::Task<GwOutcome<SubscriptionResult>> fetchSubscription(bool force, SubscriptionFunnelSink *funnel) override;
    QCoro::Task<GwOutcome<SubscriptionResult>> fetchSubscription() { return fetchSubscription(false, nullptr); }

    // Sign-in (gateway_sign_in.cpp): the sign-in result map; a successful
    // answer becomes the held and stored session.
    QCoro::Task<GwOutcome<nlohmann::ordered_json>> login(QString email, QString password, bool forceReplace = false,
                                                         QString target = {});
    QCoro::Task<GwOutcome<nlohmann::ordered_json>> guest();
    QCoro::Task<GwOutcome<nlohmann::ordered_json>> registerAccount(QString email, QString emailCode, QString inviteCode,
                                                                   QString password);
    QCoro::Task<GwOutcome<nlohmann::ordered_json>> sendEmailVerify(QString email);
    QCoro::Task<GwOutcome<nlohmann::ordered_json>> guestBind(QString email, QString emailCode, QString password);

    // Account, shop, heartbeat and reports (gateway_ops.cpp).
    QCoro::Task<GwOutcome<GwResult>> checkVersion(QString locale = {});
    QCoro::Task<GwOutcome<std::optional<nlohmann::ordered_json>>> usage();
    QCoro::Task<GwOutcome<std::vector<nlohmann::ordered_json>>> listDevices();
    QCoro::Task<GwOutcome<bool>> revokeDevice(QString installId);
    QCoro::Task<std::optional<nlohmann::ordered_json>> trafficResetStatus();
    QCoro::Task<std::optional<GwResult>> trafficResetRequest();
    QCoro::Task<std::optional<nlohmann::ordered_json>> dailyCheckinStatus();
    QCoro::Task<std::optional<GwResult>> dailyCheckin();
    QCoro::Task<GwOutcome<GwResult>> shopPlans();
    QCoro::Task<GwOutcome<GwResult>> shopWallet();
    QCoro::Task<GwOutcome<GwResult>> shopOrders();
    QCoro::Task<GwOutcome<GwResult>> shopPayments();
    QCoro::Task<GwOutcome<GwResult>> shopCreateOrder(nlohmann::ordered_json order);
    QCoro::Task<GwOutcome<GwResult>> shopCheckCoupon(QString code, qint64 planId);
    QCoro::Task<GwOutcome<GwResult>> shopCheckout(QString tradeNo, qint64 method);
    QCoro::Task<GwOutcome<GwResult>> shopCheckOrder(QString tradeNo);
    QCoro::Task<GwOutcome<GwResult>> shopCancelOrder(QString tradeNo);
    QCoro::Task<GwOutcome<GwResult>> heartbeat(nlohmann::ordered_json payload);
    QCoro::Task<GwOutcome<GwResult>> reportClientEvents(nlohmann::ordered_json events);
    QCoro::Task<GwOutcome<GwResult>> reportClientCrash(nlohmann::ordered_json crash);
    // Binds the scheduler session to the user and answers its context.
    [[nodiscard]] QString schedulerContext();
    // Whether the operator offers the guest trial (guest_mode.cpp): "/config",
    // else the last answer kept.
    QCoro::Task<bool> fetchGuestMode();
    // The region verdict for the current network (region_check.cpp); never fails.
    QCoro::Task<RegionAccessDecision> checkRegionAccess();

    // The scheduling side's services around each request, from whoever makes
    // them; nullptr: the basic ones again.
    void setNeighbours(std::shared_ptr<GatewayNeighbours> neighbours);
    [[nodiscard]] GatewayNeighbours &neighbours() const { return _neighbours.current(); }

private:
    QCoro::Task<nlohmann::ordered_json> persistAuthSuccess(GwResult result, QString failureLabel,
                                                           QString successMessage, bool isGuest);

    EndpointPool &_pool;
    PreferencesStore &_prefs;
    GatewayNeighboursSlot _neighbours;
    std::unique_ptr<GatewaySession> _session;
    std::unique_ptr<GatewayRequestPath> _requests;
    std::unique_ptr<GatewayConfig> _config;
    std::unique_ptr<GatewaySubscription> _subscription;
};
