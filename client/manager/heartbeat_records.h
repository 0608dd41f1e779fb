#pragma once

// The small records the heartbeat and the session limit share: a node's
// transport family, the probe the heartbeat reports, the per-day
// proxied-usage tracker and the numbering of traffic samples. The session
// policy and snapshot live with the network observation.

#include "common/json.h"
#include "manager/network_observation.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

enum class NodeTransport { tcp, udp, unknown };
[[nodiscard]] QString nodeTransportName(NodeTransport transport);
[[nodiscard]] NodeTransport transportOfProxyType(const QString &type);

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
