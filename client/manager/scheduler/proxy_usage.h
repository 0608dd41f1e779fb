#pragma once

// Turns the engine's cumulative proxied totals into per-heartbeat increments
// that survive counter resets, and sums a day's bytes; numbers the heartbeat's
// traffic samples and measures the time between two of them.

#include <QDateTime>
#include <QString>

#include <optional>
#include <utility>

class ProxyUsageTracker {
public:
    static constexpr qint64 kDailyThreshold = 16384;

    // (upload increment, download increment); (0, 0) for the first reading.
    std::pair<qint64, qint64> accept(qint64 up, qint64 down, const QString &day);
    [[nodiscard]] qint64 bytesForDay(const QString &day) const;
    [[nodiscard]] bool reachedThreshold(const QString &day) const { return bytesForDay(day) >= kDailyThreshold; }

private:
    qint64 _lastUp = -1;
    qint64 _lastDown = -1;
    QString _dayKey;
    qint64 _dayBytes = 0;
};

struct TrafficSampleMeta {
    QString sampleId;
    std::optional<qint64> windowMs;

    friend bool operator==(const TrafficSampleMeta &, const TrafficSampleMeta &) = default;
};

class TrafficSampleClock {
public:
    TrafficSampleMeta next(const QDateTime &time);

private:
    std::optional<QDateTime> _previous;
    qint64 _counter = 0;
};
