#pragma once

// What the heartbeat is given by the one who makes it: the controller, the
// gateway, the session limit and the preferences store, and the hooks over
// the analytics client, the scheduler and the window.

#include "common/json.h"
#include "controller/connection_check_controller_ext.h"
#include "manager/heartbeat/heartbeat_payload.h"
#include "manager/heartbeat/heartbeat_scheduler.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class AnalyticsStateStore;
class AppController;
class GatewayClient;
class SessionLimit;

// Retention events of the analytics queue; empty hooks do nothing.
struct HeartbeatTelemetry {
    std::function<QCoro::Task<>()> trackDailyActive;
    std::function<QCoro::Task<>()> trackVpnActiveDaily;
    std::function<QCoro::Task<std::vector<Json>>()> pendingGatewayEvents;
    std::function<QCoro::Task<>(Json acks)> acknowledgeGateway;
};

// What the forced-node state, the network observation and the fallback tiers
// add to the payload and take from the reply; each empty hook answers nothing
// and takes nothing.
struct HeartbeatOwners {
    std::function<void(const Json &data)> ingestNodeForce;
    // {"token": ...} while an observation runs; null otherwise.
    std::function<Json()> networkScope;
    // {"gw_tier", "attempt_count"} after a fallback run; an empty object otherwise.
    // Empty: the process's fallback record (FallbackTelemetry::heartbeatFields).
    std::function<Json()> fallbackFields;
};

struct HeartbeatDeps {
    AppController *controller = nullptr;   // required
    GatewayClient *gateway = nullptr;      // required
    SessionLimit *sessionLimit = nullptr;  // required
    // Required: the application's preferences, where the pending payload
    // lives and the dashboard counts each banner's Ignores.
    AnalyticsStateStore *store = nullptr;
    HeartbeatTelemetry telemetry;
    // None: the payload carries an empty context and no receipts, and the
    // reply reaches no scheduler.
    HeartbeatScheduler *scheduler = nullptr;
    HeartbeatOwners owners;
    HeartbeatLimits limits;
    // Visible and not minimised; a throw counts as open; none: open.
    std::function<bool()> windowOpen;
    std::function<std::optional<QString>()> appVersion;
    QString osVersion;
    std::function<QString()> networkType;
    ConnectionCheckControllerExt::DataProber probe;
    QList<ConnectionCheckControllerExt::Site> sites = ConnectionCheckControllerExt::defaultSites();
    // none: Heartbeat::dlTokenPath()
    std::optional<QString> dlTokenPath;
    // A new request id; none: the gateway's nonce.
    std::function<QString()> requestIds;
};
