/*
 * Keeps a server token for the bound scheduler context, and validates the session policy found in
 * replies. Binding comes first; a reply then supplies the token, its expiry and the server's clock
 * offset. A snapshot is opened before a measurement and turned into request fields afterwards, if
 * its context and deadline still hold. Expiry and deadlines are compared in server seconds, which
 * are local seconds plus the offset. The policy and the connection snapshot use none of this
 * state.
 */
#include "manager/scheduler/network_observation.h"

#include "common/json_fields.h"

#include <QCryptographicHash>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Accepts 1 and 1.0, but neither true nor the text "1".
bool isOne(const Json &v) { return v.is_number() && v.get<double>() == 1.0; }

}  // namespace

void NetworkObservation::bind(const QString &context) {
    if (context == _context) return;
    _context = context;
    _token.reset();
    _expiresAt = 0;
    // Numbering starts over, so the new context's first reply is not measured against the old
    // one's sequence.
    _lastSequence = -1;
}

qint64 NetworkObservation::localSeconds() const { return _clock.now().toSecsSinceEpoch(); }

void NetworkObservation::ingest(const Json &reply, const QString &context, qint64 sequence) {
    // Replies may arrive out of order; an older one must not replace a newer token, while an equal
    // sequence is let through.
    if (context != _context || sequence < _lastSequence) return;
    if (!reply.is_object()) return;
    const Json *o = pelko::json::objectAt(reply, "network_observation");
    if (o == nullptr) return;
    const Json *v = pelko::json::memberOf(*o, "v");
    if (!v || !isOne(*v)) return;
    if (pelko::json::textAt(*o, "context") != context) return;
    const auto text = pelko::json::textAt(*o, "token");
    if (!text || text->size() > 2048) return;
    const auto st = pelko::json::integerAt(*o, "server_time");
    const auto exp = pelko::json::integerAt(*o, "expires_at");
    if (!st || !exp) return;
    // With a server time of 1,000, expiries from 1,001 to 1,900 are accepted.
    if (!(*st < *exp && *exp <= *st + 900)) return;
    // State changes only after every check has passed, so a rejected reply leaves the earlier
    // token usable.
    _lastSequence = sequence;
    _token = *text;
    _expiresAt = *exp;
    // A server time of 1,000 at local 990 gives 10, so local 995 later reads as 1,005.
    _offset = *st - localSeconds();
}

std::optional<Json> NetworkObservation::begin() const {
    if (!_token) return std::nullopt;
    const qint64 observedAt = serverNow();
    if (observedAt >= _expiresAt) return std::nullopt;
    Json snap = Json::object();
    snap["token"] = _token->toStdString();
    snap["observed_at"] = observedAt;
    snap["_context"] = _context.toStdString();
    // Observed at 1,000, a token expiring at 1,900 gives 1,120, and one expiring at 1,050 gives
    // 1,050.
    snap["_deadline"] = std::min(_expiresAt, observedAt + 120);
    return snap;
}

Json NetworkObservation::requestFields() const {
    const auto snap = begin();
    if (!snap) return Json::object();
    return Json{{"network_scope", Json{{"token", (*snap)["token"]}}}};
}

Json NetworkObservation::finish(const std::optional<Json> &snapshot) const {
    if (!snapshot || !snapshot->is_object()) return Json::object();
    const Json &s = *snapshot;
    // A context bound since the snapshot was opened makes the measurement unusable. The members
    // with a leading underscore serve these checks and are not sent.
    if (!s.contains("_context") || !s["_context"].is_string() ||
        QString::fromStdString(s["_context"].get<std::string>()) != _context)
        return Json::object();
    if (!s.contains("_deadline") || !s["_deadline"].is_number_integer() || s["_deadline"].get<qint64>() < serverNow())
        return Json::object();
    return Json{{"network_observation", Json{{"token", s["token"]}, {"observed_at", s["observed_at"]}}}};
}

QString NetworkObservation::networkType(const QStringList &kinds) {
    const bool none = kinds.contains(u"none"_s);
    QStringList physical;
    for (const char *k : {"wifi", "mobile", "ethernet"})
        if (kinds.contains(QLatin1String(k))) physical.append(QLatin1String(k));
    // Other kinds are ignored beside a single physical one, but wifi with mobile, or wifi with
    // none, is ambiguous and ends as unknown.
    if (physical.size() == 1 && !none) return physical.first();
    if (!kinds.isEmpty() && std::all_of(kinds.cbegin(), kinds.cend(), [](const QString &k) { return k == u"none"; }))
        return u"none"_s;
    return u"unknown"_s;
}

NetworkObservation &networkObservation() {
    static NetworkObservation instance;
    return instance;
}

std::optional<std::chrono::milliseconds>
ConnectionSessionPolicy::remainingForElapsed(std::chrono::milliseconds elapsed) const {
    // No value means that no limit applies, whereas zero means that the time is up; callers must
    // keep the two apart.
    if (!enforced() || maxSeconds <= 0) return std::nullopt;
    const auto left = std::chrono::milliseconds(maxSeconds * 1000) - elapsed;
    return std::max(left, std::chrono::milliseconds(0));
}

std::optional<ConnectionSessionPolicy> ConnectionSessionPolicy::tryParse(const Json &reply) {
    if (!reply.is_object()) return std::nullopt;
    const auto it = reply.find("session_policy");
    if (it == reply.end() || !it->is_object()) return std::nullopt;
    const Json &o = *it;
    if (!o.contains("v") || !isOne(o["v"])) return std::nullopt;
    if (!o.contains("enabled") || !o["enabled"].is_boolean()) return std::nullopt;
    if (!o.contains("exempt") || !o["exempt"].is_boolean()) return std::nullopt;
    if (!o.contains("max_seconds") || !o["max_seconds"].is_number()) return std::nullopt;
    const Json &m = o["max_seconds"];
    qint64 max = 0;
    if (m.is_number_integer()) {
        max = m.get<qint64>();
    } else {
        const double d = m.get<double>();
        // 3600.0 passes and 3600.5 does not; the magnitude bound keeps the cast below within the
        // integer's range.
        if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9.0e15) return std::nullopt;
        max = static_cast<qint64>(d);
    }
    ConnectionSessionPolicy p;
    p.enabled = o["enabled"].get<bool>();
    p.exempt = o["exempt"].get<bool>();
    if (p.enforced()) {
        // An enforced limit must lie between one hour and seven days; a policy that is not
        // enforced must carry zero.
        if (max < 3600 || max > 604800) return std::nullopt;
        p.maxSeconds = max;
    } else {
        if (max != 0) return std::nullopt;
    }
    return p;
}

std::optional<Json> buildVpnSessionSnapshot(bool connected, std::optional<std::chrono::milliseconds> elapsed,
                                            const QString &installId, std::optional<qint64> startedAtMs) {
    if (!connected || installId.isEmpty() || !elapsed || !startedAtMs || elapsed->count() < 0) return std::nullopt;
    // Built from the installation and the start time, so every snapshot of one connection gets the
    // same id.
    const QByteArray seed = (installId + u':' + QString::number(*startedAtMs)).toUtf8();
    const QByteArray digest = QCryptographicHash::hash(seed, QCryptographicHash::Sha256).toHex();
    Json out = Json::object();
    out["v"] = 1;
    out["id"] = digest.left(32).toStdString();
    out["started_at_ms"] = *startedAtMs;
    // Whole seconds, rounded down: 59,999 ms gives 59.
    out["elapsed_s"] = elapsed->count() / 1000;
    return out;
}
