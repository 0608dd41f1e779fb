#pragma once

// Lenient readers for bodies from outside (gateway answers, engine replies,
// stored events) whose fields may be absent, null or of another kind: such a
// field reads as none, or as the caller's default, and nothing throws. Records
// use the strict readers of common/json.h.

#include "common/json.h"

#include <QString>

#include <optional>
#include <string_view>

namespace pelko::json {

// One value read as a kind; none for any other kind.
[[nodiscard]] std::optional<QString> asText(const Json &value);  // a string
// An integer that fits in 64 signed bits; no real, however whole.
[[nodiscard]] std::optional<qint64> asInteger(const Json &value);
// Any finite number that fits in 64 signed bits, a real truncated toward zero.
[[nodiscard]] std::optional<qint64> asWholeNumber(const Json &value);
[[nodiscard]] std::optional<bool> asFlag(const Json &value);  // true or false

// The member `key` of `object`, null included; nullptr when `object` is no
// object or has no such member.
[[nodiscard]] const Json *memberOf(const Json &object, std::string_view key);
// The member when it is an object; nullptr otherwise.
[[nodiscard]] const Json *objectAt(const Json &object, std::string_view key);

[[nodiscard]] std::optional<QString> textAt(const Json &object, std::string_view key);
[[nodiscard]] std::optional<qint64> integerAt(const Json &object, std::string_view key);
[[nodiscard]] std::optional<qint64> wholeNumberAt(const Json &object, std::string_view key);
[[nodiscard]] std::optional<bool> flagAt(const Json &object, std::string_view key);

[[nodiscard]] QString textOr(const Json &object, std::string_view key, const QString &fallback = {});
[[nodiscard]] qint64 integerOr(const Json &object, std::string_view key, qint64 fallback);
[[nodiscard]] qint64 wholeNumberOr(const Json &object, std::string_view key, qint64 fallback);
[[nodiscard]] bool flagOr(const Json &object, std::string_view key, bool fallback);
// The member as it is, unless it is absent or null.
[[nodiscard]] Json valueOr(const Json &object, std::string_view key, Json fallback);

}  // namespace pelko::json
