/*
 * Converts endpoints from and to JSON, strict about numbers and lenient about texts. fromJson()
 * reads numeric fields through number(), which reports a wrong type, and text fields through
 * text(), which accepts any value in its text form; toJson() writes the same keys back. Parsing
 * and withIps() both pass addresses through dedupAddresses(), so neither leaves empty or repeated
 * entries.
 */
#include "common/antiblock/endpoint.h"

#include <cmath>

using namespace Qt::StringLiterals;

QString jsonText(const nlohmann::ordered_json &v) {
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // Whole values keep one decimal, so 3.0 gives "3.0". The bound keeps the cast within
        // qint64; other floats are dumped below.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15) return QString::number(qint64(d)) + u".0"_s;
    }
    return QString::fromStdString(v.dump());
}

// Entries are compared as text, so two spellings of one IPv6 address both stay.
QStringList dedupAddresses(const QStringList &ips) {
    QStringList out;
    for (const auto &ip : ips)
        if (!ip.isEmpty() && !out.contains(ip)) out.append(ip);
    return out;
}

namespace {
// Any JSON number, truncated; null or absent gives the default; anything else fails.
std::optional<qint64> number(const nlohmann::ordered_json &j, const char *key, qint64 fallback, bool *typeError) {
    const auto it = j.find(key);
    if (it == j.end() || it->is_null()) return fallback;
    if (!it->is_number()) {
        *typeError = true;
        return std::nullopt;
    }
    if (it->is_number_float()) {
        const double d = it->get<double>();
        // The bound lies just under the qint64 maximum of about 9.22e18, as casting a larger
        // double would be undefined.
        if (!std::isfinite(d) || std::fabs(d) > 9.0e18) {
            *typeError = true;
            return std::nullopt;
        }
        // Truncation goes towards zero: 443.7 gives 443 and -2.9 gives -2.
        return static_cast<qint64>(std::trunc(d));
    }
    // A larger unsigned value would turn negative in the conversion below.
    if (it->is_number_unsigned() && it->get<std::uint64_t>() > std::uint64_t(INT64_MAX)) {
        *typeError = true;
        return std::nullopt;
    }
    return it->get<qint64>();
}

std::optional<QString> text(const nlohmann::ordered_json &j, const char *key) {
    const auto it = j.find(key);
    // Absent and null both let the caller's default apply, while an empty string counts as a value
    // and is kept.
    if (it == j.end() || it->is_null()) return std::nullopt;
    return jsonText(*it);
}
}  // namespace

GwOutcome<Endpoint> Endpoint::fromJson(const nlohmann::ordered_json &j) {
    const auto typeError = [](const char *what) {
        return GwError::platform(GwError::Kind::format,
                                 u"endpoint field has the wrong type: "_s + QString::fromLatin1(what));
    };
    if (!j.is_object()) return typeError("endpoint");
    Endpoint e;
    bool bad = false;
    const auto id = number(j, "id", 0, &bad);
    if (bad) return typeError("id");
    const auto port = number(j, "port", 443, &bad);
    // bad must be tested first, because port is empty then and must not be dereferenced.
    if (bad || *port < 0 || *port > 65535) return typeError("port");
    const auto weight = number(j, "weight", 100, &bad);
    if (bad || *weight < INT_MIN || *weight > INT_MAX) return typeError("weight");
    e.id = *id;
    e.port = int(*port);
    e.weight = int(*weight);
    e.provider = text(j, "provider").value_or(u"vps"_s);
    const auto sni = text(j, "sni");
    const auto host = text(j, "host");
    // Each name stands in for the other when that one is absent: a host alone fills both, and with
    // neither both stay empty, which makes usable() false.
    e.sni = sni.value_or(host.value_or(QString()));
    e.host = host.value_or(sni.value_or(QString()));
    e.path = text(j, "path").value_or(u"/api/v1"_s);
    e.doh = text(j, "doh");
    if (const auto it = j.find("ips"); it != j.end() && !it->is_null()) {
        if (!it->is_array()) return typeError("ips");
        QStringList ips;
        for (const auto &v : *it) ips.append(jsonText(v));
        e.ips = dedupAddresses(ips);
    }
    // An empty pin counts as none, so toJson() leaves the key out.
    if (const auto pin = text(j, "pin"); pin && !pin->isEmpty()) e.pin = pin;
    return e;
}

nlohmann::ordered_json Endpoint::toJson() const {
    nlohmann::ordered_json j;
    j["id"] = id;
    j["provider"] = provider.toStdString();
    auto arr = nlohmann::ordered_json::array();
    for (const auto &ip : ips) arr.push_back(ip.toStdString());
    j["ips"] = arr;
    j["sni"] = sni.toStdString();
    j["host"] = host.toStdString();
    j["path"] = path.toStdString();
    j["port"] = port;
    // A missing resolver is written as null, which fromJson() reads back as absent.
    j["doh"] = doh ? nlohmann::ordered_json(doh->toStdString()) : nlohmann::ordered_json();
    j["weight"] = weight;
    if (pin) j["pin"] = pin->toStdString();
    return j;
}

Endpoint Endpoint::withIps(const QStringList &list) const {
    Endpoint e = *this;
    e.ips = dedupAddresses(list);
    return e;
}

// A host alone is not enough: there must also be an address to connect to or a resolver that can
// find one.
bool Endpoint::usable() const { return !host.isEmpty() && (!ips.isEmpty() || (doh && !doh->isEmpty())); }
