/*
 * Reads an offer out of JSON field by field; a missing or wrongly typed field becomes false or an
 * empty string instead of spoiling the whole answer.
 */
#include "common/update/version_answer.h"

namespace {
// Nothing is converted: the string "true" and the number 1 both read as false.
bool exactlyTrue(const Json &data, const char *key) {
    const auto it = data.find(key);
    return it != data.end() && it->is_boolean() && it->get<bool>();
}
QString textOf(const Json &data, const char *key) {
    const auto it = data.find(key);
    return it != data.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}
}  // namespace

std::optional<VersionOffer> VersionOffer::fromData(const Json &data) {
    if (!data.is_object()) return std::nullopt;
    VersionOffer o;
    o.hasUpdate = exactlyTrue(data, "has_update");
    o.force = exactlyTrue(data, "force");
    o.version = textOf(data, "version");
    o.url = textOf(data, "url");
    o.sha256 = textOf(data, "sha256");
    o.changelog = textOf(data, "changelog");
    return o;
}
