#pragma once

// Instants of the gateway's and the subscriptions' answers as a person reads
// them: in the user's language and local time. The answers write an instant as
// seconds or milliseconds since 1970 (a number or its text), as ISO text, or
// not at all; each is shown the same way wherever the client shows it.

#include "common/json.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

namespace time_text {

enum class Part { DateAndTime, DateOnly };

// Where a text is read: the language it is written in and the zone of the clock.
struct Reader {
    QLocale locale;
    QTimeZone zone;
};

// The user's current language and the system's time zone.
[[nodiscard]] Reader userReader();

// `unknown` for an absent, null, empty, zero or negative value; an unreadable
// text, or a count too small to be an instant, is shown as written, trimmed,
// since it may be the only hint there is.
[[nodiscard]] QString instantText(const Json *value, Part part, const QString &unknown, const Reader &reader);
[[nodiscard]] QString instantText(const Json *value, Part part, const QString &unknown);

// An instant already read; `unknown` when it is invalid.
[[nodiscard]] QString instantText(const QDateTime &at, Part part, const QString &unknown, const Reader &reader);
[[nodiscard]] QString instantText(const QDateTime &at, Part part, const QString &unknown);

}  // namespace time_text
