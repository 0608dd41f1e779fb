/*
 * Reads loosely shaped JSON in three layers. The converters turn one value into an optional of the
 * wanted kind, the keyed readers look a member up and pass it to such a converter, and the
 * fallback readers replace an empty optional with the caller's default.
 */
#include "common/json_fields.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace pelko::json {

std::optional<QString> asText(const Json &value) {
    if (!value.is_string()) return std::nullopt;
    return QString::fromStdString(value.get_ref<const std::string &>());
}

std::optional<qint64> asInteger(const Json &value) {
    // The library's is_number_integer is true for unsigned numbers too, so they are dealt with
    // first: 9223372036854775808 gives none here instead of wrapping to a negative.
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > std::uint64_t(std::numeric_limits<qint64>::max())) return std::nullopt;
        return qint64(u);
    }
    if (value.is_number_integer()) return value.get<qint64>();
    return std::nullopt;
}

std::optional<qint64> asWholeNumber(const Json &value) {
    if (!value.is_number_float()) return asInteger(value);
    // 2.9 becomes 2 and -2.9 becomes -2. The range test must precede the cast, as converting a
    // double outside qint64's range is undefined.
    const double d = std::trunc(value.get<double>());
    // 2^63 is the first double past qint64's range; below -2^63 none is in it.
    constexpr double limit = 9223372036854775808.0;
    if (!std::isfinite(d) || d >= limit || d < -limit) return std::nullopt;
    return qint64(d);
}

std::optional<bool> asFlag(const Json &value) {
    if (!value.is_boolean()) return std::nullopt;
    return value.get<bool>();
}

// The pointer leads into `object`, so it is good only while that object lives and is not changed.
const Json *memberOf(const Json &object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

const Json *objectAt(const Json &object, std::string_view key) {
    const Json *m = memberOf(object, key);
    return m != nullptr && m->is_object() ? m : nullptr;
}

namespace {

template <class T>
std::optional<T> readAt(const Json &object, std::string_view key, std::optional<T> (*as)(const Json &)) {
    const Json *m = memberOf(object, key);
    return m == nullptr ? std::nullopt : as(*m);
}

}  // namespace

std::optional<QString> textAt(const Json &object, std::string_view key) { return readAt(object, key, asText); }
std::optional<qint64> integerAt(const Json &object, std::string_view key) { return readAt(object, key, asInteger); }
std::optional<qint64> wholeNumberAt(const Json &object, std::string_view key) {
    return readAt(object, key, asWholeNumber);
}
std::optional<bool> flagAt(const Json &object, std::string_view key) { return readAt(object, key, asFlag); }

QString textOr(const Json &object, std::string_view key, const QString &fallback) {
    return textAt(object, key).value_or(fallback);
}
qint64 integerOr(const Json &object, std::string_view key, qint64 fallback) {
    return integerAt(object, key).value_or(fallback);
}
qint64 wholeNumberOr(const Json &object, std::string_view key, qint64 fallback) {
    return wholeNumberAt(object, key).value_or(fallback);
}
bool flagOr(const Json &object, std::string_view key, bool fallback) { return flagAt(object, key).value_or(fallback); }

// Unlike the fallback readers above, this one checks no kind: a text under `key` comes back even
// when the fallback is a number.
Json valueOr(const Json &object, std::string_view key, Json fallback) {
    const Json *m = memberOf(object, key);
    return m == nullptr || m->is_null() ? std::move(fallback) : *m;
}

}  // namespace pelko::json
