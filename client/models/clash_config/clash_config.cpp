/*
 * Reads the engine patch and its proxy groups from JSON and supplies the defaults that other
 * records start from. Reading has two levels of strictness: a part of the wrong kind throws an
 * error that names its key, while an object whose content cannot be decoded is replaced by
 * defaults. Each readJson resets the record first, lets the field list fill the plain members, and
 * then handles by hand those the list marks WriteOnly.
 */
#include "models/clash_config/clash_config.h"

#include "common/network_overrides.h"

using pelko::json::JsonError;

// GeoXUrl appends file names directly to this text, so the base has to end with a slash.
QString defaultGeoDataBase() {
    // Worked out on the first call and kept for the life of the process, so overrides that change
    // later are not seen here.
    static const QString base = [] {
        // A refused file stops the start before anything is dialled.
        const Result<NetworkOverrides> &overrides = NetworkOverrides::current();
        // The build setting is used both when the overrides hold an error and when they lack the
        // key.
        const std::optional<QString> overridden = overrides ? overrides->text("geodataBaseUrl") : std::nullopt;
        return overridden.value_or(QStringLiteral(PELKO_GEODATA_BASE_URL));
    }();
    return base;
}

// Must not be empty: the policy below and a default in Dns take its first entry.
QList<QString> defaultNameserver() {
    return {QStringLiteral("https://doh.pub/dns-query"), QStringLiteral("https://dns.alidns.com/dns-query")};
}

StringPairs defaultNameserverPolicy() {
    return {{QStringLiteral("www.baidu.com"), QStringLiteral("114.114.114.114")},
            {QStringLiteral("+.internal.corp.example"), QStringLiteral("10.0.0.1")},
            {QStringLiteral("geosite:cn"), defaultNameserver().first()}};
}

namespace {
template <class T>
T readSafely(const Json &j) {
    auto decoded = pelko::json::decode<T>(j);
    // A failed decode ends here as a default T; the caller is not told.
    return decoded.value ? std::move(*decoded.value) : T{};
}

// A present part must be an object; its content is then read forgivingly.
template <class T, class Safe>
void readPart(const Json &object, const char *key, T &out, Safe safe) {
    const Json *v = pelko::json::field(object, key);
    // An absent key leaves the default that the caller's reset put there.
    if (v == nullptr) return;
    if (!v->is_object()) {
        throw JsonError(QString::fromUtf8(key) + QStringLiteral(": type error: expected object, got ") +
                        pelko::json::kindName(*v));
    }
    out = safe(*v);
}
// Optional lists go through here: the generic optional reader of the record
// mechanism cannot see the list reader from its template.
void readTextList(const Json &object, const char *key, std::optional<QList<QString>> &out) {
    const Json *v = pelko::json::field(object, key);
    if (v == nullptr) return;
    // Filled locally and moved out only when complete, so a bad element leaves out as it was.
    QList<QString> list;
    try {
        pelko::json::read(*v, list);
    } catch (const JsonError &e) {
        throw JsonError(QString::fromUtf8(key) + QStringLiteral(": ") + e.message());
    }
    out = std::move(list);
}
}  // namespace

Tun Tun::safeFormJson(const Json *j) { return j == nullptr ? Tun{} : readSafely<Tun>(*j); }
GeoXUrl GeoXUrl::safeFormJson(const Json *j) { return j == nullptr ? GeoXUrl{} : readSafely<GeoXUrl>(*j); }
Dns Dns::safeDnsFromJson(const Json &j) { return readSafely<Dns>(j); }

void ProxyGroup::readJson(const Json &_j) {
    // Checked before the reset, so a value that is no object throws with the group unchanged. A
    // later failure leaves it partly read, which fromJson avoids by reading into a fresh local.
    pelko::json::requireKind(_j, Json::value_t::object, "object");
    *this = ProxyGroup{};
    PROXY_GROUP_FIELDS(PELKO_RECORD_READ_FIELD_)
    readTextList(_j, "proxies", proxies);
    readTextList(_j, "use", use);
    const Json *t = pelko::json::field(_j, "type");
    if (t == nullptr) pelko::json::failMissing("type");
    QString text;
    pelko::json::read(*t, text);
    // The profile spelling is tried first, then the reported name; a text that is neither is an
    // error, not a default.
    if (auto profile = GroupTypeExtension::parseProfileType(text)) {
        type = *profile;
    } else if (auto reported = pelko::enumFromJsonName<GroupType>(text)) {
        type = *reported;
    } else {
        throw JsonError(QStringLiteral("type: ") + pelko::metaOf<GroupType>().unsupportedMessage(text));
    }
}

ProxyGroup ProxyGroup::fromJson(const Json &j) {
    ProxyGroup v;
    v.readJson(j);
    return v;
}

void ClashConfig::readJson(const Json &_j) {
    pelko::json::requireKind(_j, Json::value_t::object, "object");
    *this = ClashConfig{};
    CLASH_CONFIG_FIELDS(PELKO_RECORD_READ_FIELD_)
    if (const Json *f = pelko::json::field(_j, "find-process-mode")) {
        // Only the kind is strict: a number here throws, while an unknown word does not.
        if (!f->is_string()) {
            throw JsonError(QStringLiteral("find-process-mode: type error: expected string, got ") +
                            pelko::json::kindName(*f));
        }
        findProcessMode = pelko::enumFromJsonName<FindProcessMode>(QString::fromStdString(f->get<std::string>()))
                              .value_or(FindProcessMode::always);
    }
    readPart(_j, "tun", tun, [](const Json &v) { return Tun::safeFormJson(&v); });
    readPart(_j, "dns", dns, [](const Json &v) { return Dns::safeDnsFromJson(v); });
    readPart(_j, "geox-url", geoXUrl, [](const Json &v) { return GeoXUrl::safeFormJson(&v); });
}

ClashConfig ClashConfig::fromJson(const Json &j) {
    ClashConfig v;
    v.readJson(j);
    return v;
}

const ClashConfig &defaultPatchClashConfig() {
    static const ClashConfig config = [] {
        ClashConfig c;
        c.mode = Mode::global;
        return c;
    }();
    return config;
}
