#pragma once

// What one heartbeat reports, as plain values, and the payload made of them.
// Making the payload reads nothing else, so its keys, their order and their
// conditions hold whatever the engine or the gateway answered on the way.

#include "common/json.h"
#include "enum/enums.h"
#include "manager/scheduler/proxy_usage.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
#include <utility>
#include <vector>

// How long a heartbeat waits for each thing it asks, and how often it beats.
struct HeartbeatLimits {
    std::chrono::milliseconds interval{45'000};
    // The engine's proxied traffic, and the current node's delay.
    std::chrono::milliseconds engineRead{6'000};
    std::chrono::milliseconds connCheck{12'000};
    std::chrono::milliseconds dataProbe{18'000};
    // A banner's Ignore count from the preferences.
    std::chrono::milliseconds prefsRead{5'000};
};

struct HeartbeatNode {
    QString group;
    QString node;
    bool isAuto = false;
};

struct HeartbeatInputs {
    bool connected = false;
    QString appState;
    std::optional<Json> vpnSession{};
    std::optional<QString> dlToken{};
    // Drained telemetry first, then this beat's own.
    std::vector<Json> events{};
    QString mode;
    bool tun = false;
    std::optional<HeartbeatNode> node{};
    std::optional<qint64> nodeRtt{};
    qint64 upDelta = 0;
    qint64 downDelta = 0;
    // Proxied bytes (up, down) since the previous sample; none when unread.
    std::optional<std::pair<qint64, qint64>> proxiedDelta{};
    std::optional<TrafficSampleMeta> sample{};
    std::vector<Json> retentionEvents{};
    std::vector<Json> schedulerReceipts{};
    QString networkType;
    int appCode = 0;
    std::optional<QString> appVersion{};
    QString osVersion;
    std::optional<qint64> endpointId{};
    qint64 endpointRtt = 0;
    // The scheduler's; the heartbeat adds its own after them.
    QStringList capabilities{};
    QString schedulerContext;
    // {"token": ...} while an observation runs; anything else: left out.
    Json networkScope{};
    // {"gw_tier", "attempt_count"} after a fallback run; anything else: nothing.
    Json fallbackFields{};
};

// "connecting", "active", "background", "open_idle" or "tray_idle".
[[nodiscard]] QString heartbeatAppState(CoreStatus status, bool connected, bool windowOpen);

// The payload without its request id, which staging adds.
[[nodiscard]] Json buildHeartbeatPayload(const HeartbeatInputs &in);
