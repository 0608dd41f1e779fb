#pragma once

// The connection session the server's time limit is measured on, the intake
// of that limit from heartbeat replies, the timer that switches the proxy off
// when the limit is reached, the daily mark of proxied traffic and the
// transport family of a node.

#include "common/lifetime.h"
#include "manager/heartbeat/heartbeat_records.h"
#include "models/traffic.h"

#include <QCoroTask>
#include <QDateTime>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AppController;
class ClockTimer;

class SessionLimit {
public:
    struct Deps {
        AppController *controller = nullptr;  // required
        // Switches the proxy on or off and completes when that has run.
        std::function<QCoro::Task<>(bool start)> updateStatus;
        // Starts one heartbeat without waiting for it.
        std::function<void()> sendHeartbeat;
        // Whether the root view is still up; none: it is.
        std::function<bool()> mounted;
        // Today's traffic mark: already queued, and queueing it.
        std::function<bool()> trafficMarkedToday;
        std::function<QCoro::Task<>()> trackTrafficDaily;
        // The engine's cumulative proxied traffic; none: asked of the engine.
        std::function<QCoro::Task<Traffic>()> readProxiedTraffic;
    };

    explicit SessionLimit(Deps deps);
    ~SessionLimit();
    SessionLimit(const SessionLimit &) = delete;
    SessionLimit &operator=(const SessionLimit &) = delete;

    // Starts a session unless one runs: from the recorded start of the proxy,
    // or now.
    void beginConnectionSession();
    // The proxy went off: no timer, no policy, no session.
    void endConnectionSession();
    // Takes a valid policy from the reply data and schedules it; anything else
    // changes nothing.
    void ingestSessionPolicy(const Json &data);
    void scheduleSessionLimit();
    // Switches the proxy off when `policy` is still the one held and its time
    // is up; a stop that does not take, or fails, is tried again 30 s later.
    // Never throws.
    QCoro::Task<> enforceSessionLimit(std::shared_ptr<const ConnectionSessionPolicy> policy);

    // Queues today's traffic mark once new proxied bytes are seen; without
    // `proxied`, asks the engine. Never throws.
    QCoro::Task<> markNodeUsedIfProxyTraffic(std::optional<Traffic> proxied = std::nullopt);
    // The engine's cumulative proxied traffic (may throw).
    QCoro::Task<Traffic> readProxiedTraffic();
    [[nodiscard]] NodeTransport transportOfNode(const QString &node) const;

    [[nodiscard]] std::optional<std::chrono::milliseconds> elapsed() const;
    [[nodiscard]] const std::optional<QDateTime> &startedAt() const { return _startedAt; }
    [[nodiscard]] const std::shared_ptr<const ConnectionSessionPolicy> &policy() const { return _policy; }
    [[nodiscard]] bool timerArmed() const;

private:
    void arm(std::chrono::milliseconds after, std::shared_ptr<const ConnectionSessionPolicy> policy);
    void startEnforcing(std::shared_ptr<const ConnectionSessionPolicy> policy);

    Deps _deps;
    std::optional<std::chrono::milliseconds> _stopwatchStart;  // monotonic
    std::optional<QDateTime> _startedAt;
    std::shared_ptr<const ConnectionSessionPolicy> _policy;
    std::unique_ptr<ClockTimer> _timer;
    bool _enforcing = false;
    qint64 _proxiedBaseline = -1;
    Lifetime _lifetime;
};
