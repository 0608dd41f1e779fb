#pragma once

#include "common/antiblock/gw_error.h"
#include "common/antiblock/gw_result.h"
#include "common/antiblock/region_access.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class EndpointPool;
class GatewayConfig;
class GatewayNeighboursSlot;
class GatewayRequestPath;
class GatewaySession;
class PreferencesStore;

// The gateway's operations over the request path, each shaping the answer for
// its callers: sign-in (which turns a successful answer into the session),
// account, devices, traffic reset, check-in, shop, heartbeat, client reports,
// the version check, guest mode and the region check. Session-gated reads
// answer their empty value without a session and send nothing.
class GatewayOperations {
public:
    GatewayOperations(GatewayRequestPath &requests, GatewaySession &session, EndpointPool &pool, GatewayConfig &config,
                      PreferencesStore &prefs, GatewayNeighboursSlot &neighbours);

    // Sign-in (gateway_sign_in.cpp): the sign-in result map.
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

private:
    // Turns a sign-in answer into the held and stored session.
    QCoro::Task<nlohmann::ordered_json> persistAuthSuccess(GwResult result, QString failureLabel,
                                                           QString successMessage, bool isGuest);

    GatewayRequestPath &_requests;
    GatewaySession &_session;
    EndpointPool &_pool;
    GatewayConfig &_config;
    PreferencesStore &_prefs;
    GatewayNeighboursSlot &_neighbours;
};
