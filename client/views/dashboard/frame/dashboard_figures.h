#pragma once

// The figures of the traffic bar and the status cards as plain texts and
// numbers: rates and totals, the donut's two shares, the speed line's points,
// the memory sum, the flag of a country code, the intranet address line.
// Every text that comes from outside (addresses, country codes) stays plain
// text: the screens show it with Text.PlainText.

#include "models/traffic.h"

#include <QList>
#include <QPointF>
#include <QString>

#include <optional>

struct TrafficBarFigures {
    QString upRate;  // "1.5KB/s"
    QString upTotal;
    QString downRate;
    QString downTotal;
    bool operator==(const TrafficBarFigures &) const = default;
};
// `samples`: oldest first; none yet counts as both figures 0.
[[nodiscard]] TrafficBarFigures trafficBarFigures(const QList<Traffic> &samples, const Traffic &total);

struct DonutShares {
    double up = 1;  // the total plus 1, so two empty totals draw two equal halves
    double down = 1;
    bool operator==(const DonutShares &) const = default;
};
[[nodiscard]] DonutShares donutShares(const Traffic &total);

// (0, 0), (1, 0), then (i + 2, up + down) of each sample: the two leading
// points hold the line's floor at zero.
[[nodiscard]] QList<QPointF> speedPoints(const QList<Traffic> &samples);
// The newest sample's "↑ …/s   ↓ …/s".
[[nodiscard]] QString speedHeader(const QList<Traffic> &samples);

// The client's resident memory plus the engine's, when it answered.
[[nodiscard]] qint64 memorySum(qint64 ownRss, std::optional<qint64> engineMemory);
// The engine's memory answer read as a decimal byte count; anything else is 0.
[[nodiscard]] qint64 engineMemoryOf(const QString &reply);
// The resident memory of this process in bytes, 0 when unknown.
[[nodiscard]] qint64 ownResidentMemory();

// Two regional-indicator symbols for a two-letter code A-Z (case ignored);
// any other code comes back as it is, to be shown as plain text.
[[nodiscard]] QString countryFlag(const QString &countryCode);

enum class IntranetLine { loading, noNetwork, address };
[[nodiscard]] IntranetLine intranetLine(const std::optional<QString> &localIp);
