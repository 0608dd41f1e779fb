#pragma once

// Shapes of the scheduler protocol's small values, shared by the session, the
// policy, the receipts and the identity manifest, and the one random source
// they draw identifiers from.

#include "common/json_fields.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace scheduler {

inline constexpr qint64 kMaxSafeInteger = 9007199254740991;  // 2^53 - 1

// Exactly `digits` characters of 0-9 and a-f.
[[nodiscard]] bool isLowerHex(const QString &text, qsizetype digits);
[[nodiscard]] inline bool isHex32(const QString &text) { return isLowerHex(text, 32); }
[[nodiscard]] inline bool isHex64(const QString &text) { return isLowerHex(text, 64); }
// A lower-case letter, then at most 63 lower-case letters, digits or underscores.
[[nodiscard]] bool isReasonCode(const QString &text);
// 16 bytes from the system's secure source, as 32 lower-case hexadecimal digits.
[[nodiscard]] QString randomHex16();
[[nodiscard]] QString sha256Hex(QByteArrayView bytes);
// Whole seconds since the Unix epoch on the injected clock.
[[nodiscard]] qint64 wallSeconds();
[[nodiscard]] qint64 wallMilliseconds();

// The protocol's values are read leniently: a field of another kind is none.
using pelko::json::asInteger;
using pelko::json::asText;
using pelko::json::integerAt;
using pelko::json::memberOf;
using pelko::json::textAt;
using pelko::json::textOr;
// Absent or null.
[[nodiscard]] bool isAbsent(const Json &object, const char *key);

}  // namespace scheduler
