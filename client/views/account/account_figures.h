#pragma once

// How the account pages read and write the figures of the panel's answers:
// numbers that come as integers or as texts, byte counts and the days an expiry
// leaves (views/shared/time_text.h shows the instants).

#include "common/json.h"

#include <QDateTime>
#include <QString>

namespace account_figures {

// A member read tolerantly: absent or null gives 0, an integer is taken as it
// is, anything else is read as the integer its text holds (0 when it holds none).
[[nodiscard]] qint64 intSafe(const Json &object, std::string_view key);
[[nodiscard]] qint64 intSafe(const Json *value);

// "0 B" below one byte; otherwise two decimals and the unit, dividing by 1024
// up to `largestUnit` (4: TB, 5: PB).
[[nodiscard]] QString formatBytes(qint64 bytes, int largestUnit);

// used / total clamped to 0..1; 0 when total is below 1.
[[nodiscard]] double usageRatio(qint64 used, qint64 total);
// The ratio as a percentage with one decimal ("87.9%").
[[nodiscard]] QString percentText(double ratio);

[[nodiscard]] bool isExpired(qint64 seconds, const QDateTime &now);
// Whole hours left, divided by 24 and rounded up; 0 when none are left.
[[nodiscard]] qint64 remainingDays(qint64 seconds, const QDateTime &now);

}  // namespace account_figures
