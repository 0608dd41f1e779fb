/*
 * Turns sealed text into a new endpoint table. importEncrypted peels the layers in turn (Base64, a
 * JSON envelope, authenticated decryption, the JSON content) and touches the pool last, so a
 * failure in an earlier layer changes nothing. autoRescue feeds it text from the configured URLs
 * until one imports; importRescue feeds it text from its caller and then starts an endpoint
 * refresh.
 */
#include "common/antiblock/rescue_bundle.h"

#include "common/antiblock/crypto.h"
#include "common/antiblock/endpoint.h"
#include "common/antiblock/endpoint_pool.h"
#include "common/antiblock/endpoint_refresh.h"
#include "common/antiblock/log.h"
#include "common/antiblock/network_targets.h"
#include "common/antiblock/signer.h"
#include "common/antiblock/transport.h"
#include "common/caught.h"
#include "common/json.h"

using namespace Qt::StringLiterals;

namespace {

// A missing key and a null value are the same to the callers: both give nothing.
std::optional<QString> member(const nlohmann::ordered_json &j, const char *key) {
    const auto it = j.find(key);
    if (it == j.end() || it->is_null()) return std::nullopt;
    return jsonText(*it);
}

}  // namespace

bool importEncrypted(EndpointPool &pool, const QString &text) {
    try {
        const QByteArray trimmed = text.trimmed().toLatin1();
        // The limit counts the Base64 text, about four characters for every three bytes decoded.
        if (trimmed.isEmpty() || trimmed.size() > kMaxRescueBytes) return false;
        // Strict decoding: a line break or other foreign character inside the text refuses the
        // bundle instead of being skipped.
        const auto decoded = QByteArray::fromBase64Encoding(trimmed, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) return false;
        const QByteArray bytes = *decoded;
        const auto outer = pelko::json::parseOrDiscarded(bytes);
        if (!outer.is_object()) return false;
        const auto iv = member(outer, "iv");
        const auto ct = member(outer, "ct");
        const auto tag = member(outer, "tag");
        if (!iv || !ct || !tag) return false;

        // Derived anew for every bundle; the key never outlives this call.
        const QByteArray key = GatewayCrypto::hkdf(AppSecret::bytes());
        const auto opened = GatewayCrypto::openSubscription(NetworkTargets::current().rescueAad, key, *ct, *iv, *tag);
        if (!opened) return false;
        const auto content = pelko::json::parseOrDiscarded(opened.value().toUtf8());
        if (!content.is_object()) return false;
        nlohmann::ordered_json endpoints = nlohmann::ordered_json::object();
        // A missing or null "endpoints" goes on as an empty object for updateFrom to judge, while
        // another type refuses the bundle.
        if (const auto it = content.find("endpoints"); it != content.end() && !it->is_null()) {
            if (!it->is_object()) return false;
            endpoints = *it;
        }
        const QString listVersion = member(content, "list_version").value_or(u"rescue"_s);
        return pool.updateFrom(endpoints, listVersion).ok();
    } catch (...) {
        logCaught(u"[GW] rescue bundle not imported"_s);
        return false;
    }
}

QStringList rescueSources() {
    QStringList urls;
    // One configured entry may hold several URLs: "a, b,," gives "a" and "b". Order is kept and
    // repeats stay.
    for (const auto &part : NetworkTargets::current().rescueUrls)
        for (const auto &piece : part.split(u','))
            if (const QString u = piece.trimmed(); !u.isEmpty()) urls.append(u);
    return urls;
}

bool hasRescueSource() { return !rescueSources().isEmpty(); }

QCoro::Task<bool> autoRescue(GatewayParts parts) {
    for (const auto &url : rescueSources()) {
        gwLog(u"auto-recover: trying URL source "_s + gwMaskUrl(url) + u" …"_s);
        std::optional<QString> text;
        try {
            auto fetch = parts.transport.fetchText(url);
            text = co_await fetch;
        } catch (...) {
            logCaught(u"[GW] rescue source unreachable"_s);
            text.reset();
        }
        // A source that fails, is blank or is too large does not end the search; the next one is
        // tried.
        if (!text || text->trimmed().isEmpty() || text->size() > kMaxRescueBytes) continue;
        if (!importEncrypted(parts.pool, *text)) continue;
        gwLog(u"✅ auto-recover ok (URL: "_s + gwMaskUrl(url) + u"), list version "_s + parts.pool.listVersion());
        co_return true;
    }
    gwLog(u"auto-recover failed (no source available / not configured)"_s);
    co_return false;
}

QCoro::Task<bool> importRescue(GatewayParts parts, QString text) {
    if (!importEncrypted(parts.pool, text)) co_return false;
    // Started after the import, so that the refresh runs with the new table in place; the result
    // does not wait for it.
    startRefreshInBackground(parts.client);
    co_return true;
}
