#pragma once

// Reads what the next heartbeat reports: the traffic since the previous one,
// the current node and its delay, the window, the first connection check of a
// connected period, the queued events and what the owners add. The traffic
// baselines and the telemetry queue move only when the payload that reports
// them is staged (commit), so a beat that fails on the way loses nothing.

#include "common/json.h"
#include "common/lifetime.h"
#include "controller/connection_check_controller_ext.h"
#include "manager/heartbeat/heartbeat_deps.h"
#include "manager/heartbeat/heartbeat_payload.h"
#include "manager/scheduler/proxy_usage.h"

#include <QCoroTask>

#include <memory>
#include <optional>
#include <vector>

struct HeartbeatSample {
    HeartbeatInputs inputs;
    // The baselines once this sample's payload is staged.
    qint64 totalUp = -1;
    qint64 totalDown = -1;
    ProxyUsageTracker usage;
    TrafficSampleClock samples;
    // How many queued telemetry events the inputs carry.
    qsizetype queuedEvents = 0;
};

class HeartbeatSampler {
public:
    // `deps` belongs to the heartbeat and outlives the sampler.
    explicit HeartbeatSampler(const HeartbeatDeps &deps);
    ~HeartbeatSampler();
    HeartbeatSampler(const HeartbeatSampler &) = delete;
    HeartbeatSampler &operator=(const HeartbeatSampler &) = delete;

    // Everything but the sender's own fields (download token, endpoint round
    // trip). Hooks that throw end the beat with their exception.
    QCoro::Task<HeartbeatSample> sample();
    void commit(const HeartbeatSample &sample);

    [[nodiscard]] std::optional<HeartbeatNode> currentNode() const;
    [[nodiscard]] bool connCheckDone() const { return _connCheckDone; }
    ConnectionCheckControllerExt::EnhancedHint enhancedHint;

private:
    QCoro::Task<std::optional<qint64>> nodeDelay(HeartbeatNode node);
    QCoro::Task<std::vector<Json>> connectionEvents(HeartbeatNode node);
    [[nodiscard]] bool windowOpen() const;

    const HeartbeatDeps &_deps;
    qint64 _lastUp = -1;
    qint64 _lastDown = -1;
    ProxyUsageTracker _usage;
    TrafficSampleClock _samples;
    bool _connCheckDone = false;
    Lifetime _lifetime;
};
