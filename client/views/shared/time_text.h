#pragma once

// Instants of the gateway's and the subscriptions' answers on the screens.
// The answers write an instant as seconds or milliseconds since 1970 (a
// number or its text), as text of their own, or not at all. A count is an
// instant the client shows in one form in every language, "2025-03-07 09:05"
// in local time ("2025-03-07" for a date alone); a text is the gateway's own
// wording and is shown as it wrote it (a date alone: its first 10 characters).

#include "common/json.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

namespace time_text {

enum class Part { DateAndTime, DateOnly };

// The zone of the clock an instant is read in: the system's by default.
[[nodiscard]] QTimeZone userZone();

// `unknown` for an absent, null, empty, zero or negative value; a count too
// small to be an instant is shown as written, trimmed.
[[nodiscard]] QString instantText(const Json *value, Part part, const QString &unknown, const QTimeZone &zone);
[[nodiscard]] QString instantText(const Json *value, Part part, const QString &unknown);

// An instant already read; `unknown` when it is invalid.
[[nodiscard]] QString instantText(const QDateTime &at, Part part, const QString &unknown, const QTimeZone &zone);
[[nodiscard]] QString instantText(const QDateTime &at, Part part, const QString &unknown);

}  // namespace time_text
