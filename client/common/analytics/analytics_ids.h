#pragma once

#include "common/result.h"

#include <QDateTime>
#include <QString>

// The calendar and the identifiers telemetry shares: the business day (the
// date at UTC+8), the stable event ids that make a repeated report of one fact
// carry one id, and the masking of crash texts. Pure functions.
namespace AnalyticsIds {

// The calendar date at UTC+8, "yyyy-MM-dd".
[[nodiscard]] QString businessDayFor(const QDateTime &time);
// The instant the business day begins (its UTC+8 midnight), in ms since the
// epoch; "invalid business day" unless the text has three numeric parts.
[[nodiscard]] Result<qint64> businessDayStartUtcMs(const QString &businessDay);

[[nodiscard]] QString eventIdFor(const QString &eventType, const QString &installId, const QString &activityDate);
[[nodiscard]] QString directDailyEventIdFor(const QString &installId, const QString &businessDay);
[[nodiscard]] QString directInstallEventIdFor(const QString &installId);
[[nodiscard]] QString windowsDiagnosticEventIdFor(const QString &eventType, const QString &installId,
                                                  const QString &dedupKey);
// The insert id of an ordinary event: the `queued`-th of the general queue.
[[nodiscard]] QString trackInsertIdFor(const QString &eventType, const QString &installId, qint64 timeMs,
                                       qsizetype queued);

// Masks user folders (Windows profile folders, "/home/<name>", $HOME) and
// secret query values, trims and cuts to `maxLength` characters.
[[nodiscard]] QString sanitizeCrashText(const QString &text, int maxLength);

}  // namespace AnalyticsIds
