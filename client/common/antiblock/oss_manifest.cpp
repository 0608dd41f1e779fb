/*
 * Turns manifest text into gateway hosts, their addresses and a version, or refuses it whole. A
 * forbidden key or a wrong type in certain fields refuses the manifest, while a single unusable
 * host or address is merely skipped. An empty JSON object is accepted and gives version 0 with no
 * hosts.
 */
#include "common/antiblock/oss_manifest.h"

#include "common/antiblock/endpoint.h"
#include "common/json.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Keys that would carry credentials or nodes; a manifest may only name hosts.
const QStringList kForbidden{u"token"_s,  u"subscribe"_s, u"subscription"_s, u"sub_url"_s, u"aes_key"_s, u"hmac"_s,
                             u"secret"_s, u"accesskey"_s, u"access_key"_s,   u"node"_s,    u"nodes"_s,   u"proxies"_s};

bool isHexDigit(QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

}  // namespace

bool OssManifest::isIpLiteral(const QString &text) {
    if (text.isEmpty() || text.size() > 45) return false;
    if (!text.contains(u':')) {
        const QStringList parts = text.split(u'.');
        if (parts.size() != 4) return false;
        for (const auto &p : parts) {
            if (p.isEmpty() || p.size() > 3) return false;
            for (const QChar c : p)
                if (c < u'0' || c > u'9') return false;
            if (p.toInt() > 255) return false;
        }
        return true;
    }
    if (text.count(u':') < 2) return false;
    for (const QChar c : text)
        if (c != u':' && !isHexDigit(c)) return false;
    return true;
}

std::optional<OssManifest> OssManifest::tryParse(const QString &text) {
    if (text.trimmed().isEmpty()) return std::nullopt;
    const auto j = pelko::json::parseOrDiscarded(text.toUtf8());
    if (!j.is_object()) return std::nullopt;
    // Top-level keys are compared whole and without regard to case: "Token" refuses the manifest,
    // "token_count" does not.
    for (const auto &[key, value] : j.items())
        if (kForbidden.contains(QString::fromStdString(key).toLower())) return std::nullopt;

    OssManifest m;
    if (const auto it = j.find("gateways"); it != j.end() && !it->is_null()) {
        if (!it->is_array()) return std::nullopt;
        for (const auto &g : *it)
            if (const QString host = jsonText(g); !host.isEmpty()) m.gateways.append(host);
    }
    // A "gateway_ips" that is not an array is ignored, unlike "gateways" above, but a non-array
    // "ips" inside an entry refuses the manifest.
    if (const auto it = j.find("gateway_ips"); it != j.end() && it->is_array()) {
        for (const auto &entry : *it) {
            if (!entry.is_object()) continue;
            const auto h = entry.find("host");
            const QString host = h == entry.end() || h->is_null() ? QString() : jsonText(*h).trimmed();
            if (host.isEmpty() || !host.contains(u'.') || host.contains(u'/') || host.contains(u' ')) continue;
            QStringList ips;
            if (const auto list = entry.find("ips"); list != entry.end() && !list->is_null()) {
                if (!list->is_array()) return std::nullopt;
                for (const auto &v : *list)
                    if (const QString ip = jsonText(v).trimmed(); isIpLiteral(ip)) ips.append(ip);
            }
            // A host left without a valid address gets no entry, and a host listed twice keeps the
            // later list.
            if (!ips.isEmpty()) m.gatewayIps.insert(host, ips);
        }
    }
    if (const auto it = j.find("update"); it != j.end() && it->is_object()) {
        // Only the type is checked here; the value is not kept.
        if (const auto vc = it->find("version_code"); vc != it->end() && !vc->is_null() && !vc->is_number())
            return std::nullopt;
    }
    if (const auto it = j.find("version"); it != j.end() && !it->is_null()) {
        if (!it->is_number()) return std::nullopt;
        const double v = it->get<double>();
        // Fractions are cut toward zero, so 3.9 gives 3. The bound lies just below 2^53, up to
        // which a double holds every whole number exactly, and it keeps the cast in range; larger
        // values give 0.
        m.version = std::isfinite(v) && std::fabs(v) < 9e15 ? qint64(std::trunc(v)) : 0;
    }
    return m;
}
