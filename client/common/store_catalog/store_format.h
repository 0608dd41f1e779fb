#pragma once

// Numbers of store records as display text. Values come from loose answers:
// any JSON value, or none. The formatters never fail; what cannot be shown
// gives "—" (money, data) or an empty text (time).

#include "common/json.h"

#include <QString>

#include <optional>

// Cents as "USD 19.99". The value is read as its text (an integer, a decimal
// or text holding one); unparseable, not finite or negative gives "—".
// Whole cents are formatted by integer arithmetic, so no amount is ever off
// by a cent; a fraction of a cent rounds half up.
[[nodiscard]] QString formatStorePrice(const Json *value, const QString &currency = QStringLiteral("USD"));
[[nodiscard]] QString formatStorePrice(const Json &value, const QString &currency = QStringLiteral("USD"));

// A data allowance in gigabytes as "100 GB" or "0.5 GB"; "—" for anything
// unparseable, not finite, zero or negative.
[[nodiscard]] QString formatPlanTraffic(const Json *value);

// An integer, or the decimal integer the value's text holds; none for a
// missing value and for anything else (12.5 and the text "12.0" included).
[[nodiscard]] std::optional<qint64> toIntSafe(const Json *value);

// Seconds since the epoch as local "2025-03-07 09:05"; empty for a missing,
// non-integer, zero or negative value and for one beyond the dates Qt holds.
[[nodiscard]] QString formatStoreTime(const Json *seconds);
