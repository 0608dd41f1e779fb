#pragma once

// The heartbeat: every 45 s, while the gateway session is complete, one report
// of the connection state, the traffic since the previous report, the current
// node, what the window shows and the queued telemetry, staged in the pending
// buffer (and the preferences) before it is sent, so a payload whose delivery
// failed goes out again unchanged. The reply hands the server's policies on to
// their owners. Also the first connection check of each connected period, the
// report flush after each beat, and the download token.

#include "common/analytics/heartbeat_delivery.h"
#include "common/json.h"
#include "controller/connection_check_controller_ext.h"
#include "manager/heartbeat_records.h"
#include "manager/session_limit.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Analytics;
class AnalyticsStateStore;
class AppController;
class ClockTimer;
class GatewayClient;

class Heartbeat {
public:
    static constexpr const char *kPendingKey = "heartbeat_delivery_pending_v1";

    // Retention events of the analytics queue; empty hooks do nothing.
    struct Telemetry {
        std::function<QCoro::Task<>()> trackDailyActive;
        std::function<QCoro::Task<>()> trackVpnActiveDaily;
        std::function<QCoro::Task<std::vector<Json>>()> pendingGatewayEvents;
        std::function<QCoro::Task<>(Json acks)> acknowledgeGateway;
    };
    // What the scheduler, the forced-node state, the network observation and
    // the fallback tiers add to the payload and take from the reply; each
    // empty hook answers nothing and takes nothing.
    struct Owners {
        // Unacknowledged receipts; throws when their storage cannot be read.
        std::function<QCoro::Task<std::vector<Json>>()> pendingReceipts;
        std::function<QCoro::Task<>(QStringList sentIds, Json acks)> acknowledgeReceipts;
        // The scheduler context after binding the account (the gateway user id).
        std::function<QString(qint64 uid)> schedulerContext;
        // The reply data of an accepted heartbeat, before anything else reads it.
        std::function<void(const Json &data)> acceptReply;
        std::function<void(const Json &data)> ingestNodeForce;
        // {"token": ...} while an observation runs; null otherwise.
        std::function<Json()> networkScope;
        // {"gw_tier", "attempt_count"} after a fallback run; an empty object otherwise.
        std::function<Json()> fallbackFields;
    };

    struct Deps {
        AppController *controller = nullptr;   // required
        GatewayClient *gateway = nullptr;      // required
        SessionLimit *sessionLimit = nullptr;  // required
        AnalyticsStateStore *store = nullptr;  // required: where the pending payload lives
        Telemetry telemetry;
        Owners owners;
        // Visible and not minimised; a throw counts as open; none: open.
        std::function<bool()> windowOpen;
        std::function<std::optional<QString>()> appVersion;
        QString osVersion;
        std::function<QString()> networkType;
        ConnectionCheckControllerExt::DataProber probe;
        ConnectionCheckControllerExt::PrefIntReader readInt;
        QList<ConnectionCheckControllerExt::Site> sites = ConnectionCheckControllerExt::defaultSites();
        // none: dlTokenPath()
        std::optional<QString> dlTokenPath;
        // The client-report flush after each heartbeat; none: nothing.
        std::function<QCoro::Task<>()> flushClientReports;
        // A new request id; none: the gateway's nonce.
        std::function<QString()> requestIds;
    };

    // The hooks over the process's analytics client.
    [[nodiscard]] static Telemetry telemetryOf(Analytics &analytics);
    // The session limit's traffic-mark hooks over the same client.
    static void bindTrafficMark(SessionLimit::Deps &deps, Analytics &analytics);

    struct CurrentNode {
        QString group;
        QString node;
        bool isAuto = false;
    };

    explicit Heartbeat(Deps deps);
    ~Heartbeat();
    Heartbeat(const Heartbeat &) = delete;
    Heartbeat &operator=(const Heartbeat &) = delete;

    // Re-arms the 45 s timer; with `immediate`, one tick starts now too.
    void heartbeatTask(bool immediate = false);
    // No further beat until heartbeatTask is called again.
    void cancel() { _timer.reset(); }
    QCoro::Task<> heartbeatTick();
    // One heartbeat, or the pending one again; never throws.
    QCoro::Task<> sendHeartbeat();
    // True when the gateway accepted the payload.
    QCoro::Task<bool> deliverHeartbeat(Json payload);
    [[nodiscard]] std::optional<CurrentNode> currentNodeForHeartbeat() const;

    // Root-owned, not a link, writable by nobody else; the token file.
    [[nodiscard]] static QString dlTokenPath();
    [[nodiscard]] static std::optional<QString> readDlToken(const QString &path);

    [[nodiscard]] const HeartbeatDeliveryBuffer &pending() const { return _buffer; }
    [[nodiscard]] bool connCheckDone() const { return _connCheckDone; }
    ConnectionCheckControllerExt::EnhancedHint enhancedHint;

private:
    QCoro::Task<> send();
    QCoro::Task<bool> persistPending();
    QCoro::Task<> restorePending();
    QCoro::Task<std::vector<Json>> connectionEvents(CurrentNode node);
    [[nodiscard]] QString tokenPath() const;

    Deps _deps;
    HeartbeatDeliveryBuffer _buffer;
    std::unique_ptr<ClockTimer> _timer;
    bool _inFlight = false;
    bool _restored = false;
    qint64 _lastUp = -1;
    qint64 _lastDown = -1;
    ProxyUsageTracker _usage;
    TrafficSampleClock _samples;
    qint64 _endpointRtt = 0;
    bool _connCheckDone = false;
    bool _dlTokenRead = false;
    std::optional<QString> _dlToken;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};
