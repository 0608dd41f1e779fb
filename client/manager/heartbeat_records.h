#pragma once

// The small records the heartbeat and the session limit share: the server's
// connection-session policy, a node's transport family, the session snapshot
// and probe event the heartbeat reports, the per-day proxied-usage tracker and
// the numbering of traffic samples.

#include "common/json.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

struct ConnectionSessionPolicy {
    bool enabled = false;
    bool exempt = false;
    qint64 maxSeconds = 0;

    // From the heartbeat reply's "session_policy"; none when it is missing or
    // any member is out of its range.
    [[nodiscard]] static std::optional<ConnectionSessionPolicy> tryParse(const Json &data);
    [[nodiscard]] bool enforced() const { return enabled && !exempt && maxSeconds > 0; }
    // What is left of the allowed time, never below zero; none when not enforced.
    [[nodiscard]] std::optional<std::chrono::seconds> remainingForElapsed(std::chrono::milliseconds elapsed) const;
    bool operator==(const ConnectionSessionPolicy &) const = default;
};

enum class NodeTransport { tcp, udp, unknown };
[[nodiscard]] QString nodeTransportName(NodeTransport transport);
[[nodiscard]] NodeTransport transportOfProxyType(const QString &type);

// {"v": 1, "id", "started_at_ms", "elapsed_s"} of a running session; none when
// disconnected, without install id or without both times.
[[nodiscard]] std::optional<Json> buildVpnSessionSnapshot(bool connected,
                                                          std::optional<std::chrono::milliseconds> elapsed,
                                                          const QString &installId,
                                                          const std::optional<QDateTime> &startedAt);

struct SessionProbe {
    qint64 bytes = -1;
    QString errCode;
    QString layer;
    qint64 ms = -1;
    bool ok = false;
    QString node;
    QString transport;
    QString source;
};
[[nodiscard]] Json buildSessionProbeEvent(const SessionProbe &probe);

// Proxied bytes per business day.
class ProxyUsageTracker {
public:
    struct Delta {
        qint64 up = 0;
        qint64 down = 0;
    };
    // The increase of each counter since the previous call (0 and 0 on the
    // first; a counter below its previous value counts whole).
    Delta accept(qint64 down, qint64 up, const QString &day);
    [[nodiscard]] bool reachedThreshold(const QString &day) const { return day == _day && _dayBytes > 16'383; }

private:
    QString _day;
    qint64 _down = -1;
    qint64 _up = -1;
    qint64 _dayBytes = 0;
};

class TrafficSampleClock {
public:
    struct Meta {
        QString sampleId;
        std::optional<qint64> windowMs;  // 5,000..300,000 ms since the previous sample
    };
    Meta next(const QDateTime &nowUtc);

private:
    qint64 _counter = 0;
    std::optional<QDateTime> _previous;
};

namespace SchedulerCapabilities {
[[nodiscard]] QStringList forPlatform();
}
