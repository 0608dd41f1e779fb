/*
 * Turns a remote JSON document into a plan of up to three fallback tiers with an order to try them
 * in, and provides a built-in plan made from the network targets. tryParseRemote() checks the
 * schema version, fromFallbackMap() reads the order and the tiers, and FallbackTier::fromMap()
 * reads a single tier. Missing fields take defaults, while a wrongly typed number, list or role
 * map rejects the whole plan, so a caller gets either a complete plan or none.
 */
#include "common/antiblock/fallback_plan.h"

#include "common/antiblock/endpoint.h"
#include "common/antiblock/network_targets.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

const QStringList kDefaultOrder{u"primary"_s, u"secondary"_s, u"last_resort"_s};

// A number truncated toward zero, or absent; a value of another type is a type error.
struct Number {
    bool typeError = false;
    std::optional<qint64> value;
};
Number number(const nlohmann::ordered_json &map, const char *key) {
    const auto it = map.find(key);
    if (it == map.end() || it->is_null()) return {};
    if (!it->is_number()) return {true, std::nullopt};
    const double d = it->get<double>();
    // The bound lies below the largest 32-bit int (2147483647), so the later casts to int lose
    // nothing. Fractions are cut: 3.9 becomes 3 and -3.9 becomes -3.
    if (!std::isfinite(d) || std::fabs(d) > 2e9) return {true, std::nullopt};
    return {false, qint64(std::trunc(d))};
}

// Absent and null both give nullopt; an empty string is a value, and callers that do not want one
// must test for it.
std::optional<QString> text(const nlohmann::ordered_json &map, const char *key) {
    const auto it = map.find(key);
    if (it == map.end() || it->is_null()) return std::nullopt;
    return jsonText(*it);
}

// The domain a tier's hosts share: the host without its first label.
QString domainOf(const QString &host) {
    // "a.b.c" gives "b.c"; a name without a dot is returned whole.
    const qsizetype dot = host.indexOf(u'.');
    return dot < 0 ? host : host.mid(dot + 1);
}

FallbackTier hostTier(const QStringList &hosts) {
    FallbackTier t;
    // The tier is named after the first host alone, so the order of the arguments matters.
    // value(0) gives an empty string for an empty list instead of failing.
    t.name = domainOf(hosts.value(0));
    for (const auto &h : hosts)
        if (!h.isEmpty()) t.endpoints.append(h);
    return t;
}

}  // namespace

// Gives nullopt when the map, "endpoints", "roles" or one of the numbers has the wrong type.
// "enabled" is more lenient: anything but a boolean leaves the default. `key` serves as the name
// only if "name" is absent or null.
std::optional<FallbackTier> FallbackTier::fromMap(const nlohmann::ordered_json &map, const QString &key) {
    if (!map.is_object()) return std::nullopt;
    FallbackTier t;
    t.name = text(map, "name").value_or(key);
    if (const auto it = map.find("enabled"); it != map.end() && it->is_boolean()) t.enabled = it->get<bool>();
    if (const auto it = map.find("endpoints"); it != map.end() && !it->is_null()) {
        if (!it->is_array()) return std::nullopt;
        for (const auto &e : *it)
            if (const QString h = jsonText(e); !h.isEmpty()) t.endpoints.append(h);
    }
    if (const auto it = map.find("roles"); it != map.end() && !it->is_null()) {
        if (!it->is_object()) return std::nullopt;
        for (const auto &[k, v] : it->items()) t.roles.append({QString::fromStdString(k), jsonText(v)});
    }
    const auto timeout = number(map, "timeout_ms");
    const auto attempts = number(map, "max_attempts");
    if (timeout.typeError || attempts.typeError) return std::nullopt;
    t.timeoutMs = int(timeout.value.value_or(10'000));
    // Zero and negative limits are kept as they are; FallbackController::run() replaces them with
    // its own defaults.
    t.maxAttempts = int(attempts.value.value_or(3));
    t.kind = text(map, "kind").value_or(QString());
    t.manifest = text(map, "manifest");
    // An empty URL counts as absent, so a set `manifestUrl` from here is never empty.
    if (const auto url = text(map, "manifest_url"); url && !url->isEmpty()) t.manifestUrl = url;
    return t;
}

// Writes the keys fromMap() reads. Empty roles, an empty kind and unset manifest fields are left
// out, and fromMap() reads their absence back as the same empty state.
nlohmann::ordered_json FallbackTier::toMap() const {
    nlohmann::ordered_json j;
    j["name"] = name.toStdString();
    j["enabled"] = enabled;
    auto hosts = nlohmann::ordered_json::array();
    for (const auto &h : endpoints) hosts.push_back(h.toStdString());
    j["endpoints"] = hosts;
    if (!roles.isEmpty()) {
        nlohmann::ordered_json r = nlohmann::ordered_json::object();
        for (const auto &[k, v] : roles) r[k.toStdString()] = v.toStdString();
        j["roles"] = r;
    }
    j["timeout_ms"] = timeoutMs;
    j["max_attempts"] = maxAttempts;
    if (!kind.isEmpty()) j["kind"] = kind.toStdString();
    if (manifest) j["manifest"] = manifest->toStdString();
    if (manifestUrl) j["manifest_url"] = manifestUrl->toStdString();
    return j;
}

// Asks only that a tier is present, not that it is enabled or named in `activeOrder`.
bool FallbackConfig::valid() const { return schemaVersion > 1 && (primary || secondary || lastResort); }

// Returns a reference into this config, valid as long as the config lives. An unknown key gets the
// static empty tier, so an unfamiliar name in `activeOrder` is merely skipped by the controller.
const std::optional<FallbackTier> &FallbackConfig::tier(const QString &key) const {
    static const std::optional<FallbackTier> none;
    if (key == u"primary") return primary;
    if (key == u"secondary") return secondary;
    if (key == u"last_resort") return lastResort;
    return none;
}

nlohmann::ordered_json FallbackConfig::toJson() const {
    nlohmann::ordered_json j;
    j["schema_version"] = schemaVersion;
    auto order = nlohmann::ordered_json::array();
    for (const auto &k : activeOrder) order.push_back(k.toStdString());
    j["active_order"] = order;
    if (primary) j["primary"] = primary->toMap();
    if (secondary) j["secondary"] = secondary->toMap();
    if (lastResort) j["last_resort"] = lastResort->toMap();
    return j;
}

std::optional<FallbackConfig> FallbackConfig::fromFallbackMap(const nlohmann::ordered_json &map, int schemaVersion) {
    if (!map.is_object()) return std::nullopt;
    FallbackConfig c;
    c.schemaVersion = schemaVersion;
    if (const auto it = map.find("active_order"); it != map.end() && !it->is_null()) {
        if (!it->is_array()) return std::nullopt;
        for (const auto &k : *it)
            if (const QString key = jsonText(k); !key.isEmpty()) c.activeOrder.append(key);
    }
    // A missing order and one with only empty names both end up here with the default order.
    if (c.activeOrder.isEmpty()) c.activeOrder = kDefaultOrder;
    const std::pair<const char *, std::optional<FallbackTier> *> tiers[] = {
        {"primary", &c.primary}, {"secondary", &c.secondary}, {"last_resort", &c.lastResort}};
    for (const auto &[key, slot] : tiers) {
        const auto it = map.find(key);
        // A tier that is missing or not an object is left unset, whereas an object that fromMap()
        // refuses fails the whole plan.
        if (it == map.end() || !it->is_object()) continue;
        auto tier = FallbackTier::fromMap(*it, QString::fromLatin1(key));
        if (!tier) return std::nullopt;
        *slot = std::move(tier);
    }
    return c;
}

std::optional<FallbackConfig> FallbackConfig::tryParseRemote(const nlohmann::ordered_json &data) {
    if (!data.is_object()) return std::nullopt;
    const auto schema = number(data, "schema_version");
    if (schema.typeError) return std::nullopt;
    // A missing version counts as 1 and is therefore refused below. {"schema_version": 2,
    // "fallback": {}} does parse, giving the default order without tiers, and valid() is then
    // false.
    const qint64 version = schema.value.value_or(1);
    const auto fb = data.find("fallback");
    if (version <= 1 || fb == data.end() || !fb->is_object()) return std::nullopt;
    return fromFallbackMap(*fb, int(version));
}

FallbackConfig FallbackConfig::builtIn() {
    const NetworkTargets &t = NetworkTargets::current();
    FallbackConfig c;
    // The lowest version that valid() accepts.
    c.schemaVersion = 2;
    c.activeOrder = kDefaultOrder;
    c.primary = hostTier({t.hostA2, t.hostA1});
    c.secondary = hostTier({t.hostB1, t.hostB2});
    FallbackTier oss;
    oss.name = u"oss"_s;
    oss.maxAttempts = 1;
    oss.kind = u"emergency-manifest"_s;
    oss.manifest = u"pelkoclient:emergency-bootstrap"_s;
    // Left unset when the targets have no URL, in line with fromMap(), so toMap() omits the key.
    if (!t.manifestUrl.isEmpty()) oss.manifestUrl = t.manifestUrl;
    c.lastResort = oss;
    return c;
}
