#pragma once

// The heartbeat: every 45 s, while the gateway session is complete, one report
// of the connection state, the traffic since the previous report, the current
// node, what the window shows and the queued telemetry, staged in the pending
// buffer (and the preferences) before it is sent, so a payload whose delivery
// failed goes out again unchanged. The reply hands the server's policies on to
// their owners. Also the report flush after each beat and the download token.
// What a beat reports is read by the sampler and shaped by the payload builder.

#include "common/analytics/heartbeat_delivery.h"
#include "common/json.h"
#include "common/lifetime.h"
#include "manager/heartbeat/heartbeat_deps.h"
#include "manager/heartbeat/heartbeat_payload.h"
#include "manager/heartbeat/heartbeat_sampler.h"
#include "manager/heartbeat/session_limit.h"
#include "common/result.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

class Analytics;
class ClientReportOutbox;
class ClockTimer;

class Heartbeat {
public:
    static constexpr const char *kPendingKey = "heartbeat_delivery_pending_v1";

    using Telemetry = HeartbeatTelemetry;
    using Owners = HeartbeatOwners;
    using Deps = HeartbeatDeps;
    using Limits = HeartbeatLimits;
    using CurrentNode = HeartbeatNode;

    // The hooks over the process's analytics client.
    [[nodiscard]] static Telemetry telemetryOf(Analytics &analytics);
    // The session limit's traffic-mark hooks over the same client.
    static void bindTrafficMark(SessionLimit::Deps &deps, Analytics &analytics);

    // `reports` is flushed after every beat.
    Heartbeat(Deps deps, ClientReportOutbox &reports);
    ~Heartbeat();
    Heartbeat(const Heartbeat &) = delete;
    Heartbeat &operator=(const Heartbeat &) = delete;

    // Re-arms the beat's timer; with `immediate`, one tick starts now too.
    void heartbeatTask(bool immediate = false);
    // No further beat until heartbeatTask is called again.
    void cancel() { _timer.reset(); }
    QCoro::Task<> heartbeatTick();
    // One heartbeat, or the pending one again; never throws.
    QCoro::Task<> sendHeartbeat();
    // True when the gateway accepted the payload, false when it refused it;
    // a failure when it could not be asked or the accepted payload could not
    // be forgotten.
    QCoro::Task<Result<bool>> deliverHeartbeat(Json payload);
    [[nodiscard]] std::optional<CurrentNode> currentNodeForHeartbeat() const { return _sampler.currentNode(); }

    // Root-owned, not a link, writable by nobody else; the token file.
    [[nodiscard]] static QString dlTokenPath();
    [[nodiscard]] static std::optional<QString> readDlToken(const QString &path);

    [[nodiscard]] const HeartbeatDeliveryBuffer &pending() const { return _buffer; }
    [[nodiscard]] bool connCheckDone() const { return _sampler.connCheckDone(); }

private:
    QCoro::Task<Result<void>> send();
    QCoro::Task<Result<void>> deliverPersisted(Json payload);
    QCoro::Task<bool> persistPending();
    QCoro::Task<> restorePending();
    [[nodiscard]] QString tokenPath() const;

    Deps _deps;
    ClientReportOutbox &_reports;
    HeartbeatSampler _sampler{_deps};
    HeartbeatDeliveryBuffer _buffer;
    std::unique_ptr<ClockTimer> _timer;
    bool _inFlight = false;
    bool _restored = false;
    qint64 _endpointRtt = 0;
    bool _dlTokenRead = false;
    std::optional<QString> _dlToken;
    Lifetime _lifetime;
};
