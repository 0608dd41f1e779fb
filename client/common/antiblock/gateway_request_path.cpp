/*
 * Turns a path and its parameters into a signed request and gives back an answer only after its
 * signature has been checked. call() fixes the credentials, body and region context, then lets the
 * pool run attempt() per address; attempt() wraps attemptOnce(), which signs, sends, verifies and
 * parses. The pool's result returns to call(), where a revoked device or a refused region triggers
 * its hook. The tries share the clock offset: each verified answer may update it, and the next
 * timestamp is built from it.
 */
#include "common/antiblock/gateway_request_path.h"

#include "common/antiblock/endpoint.h"
#include "common/antiblock/endpoint_pool.h"
#include "common/antiblock/gateway_session.h"
#include "common/antiblock/gw_codes.h"
#include "common/antiblock/log.h"
#include "common/antiblock/signer.h"
#include "common/antiblock/transport.h"
#include "common/build_info.h"
#include "common/caught.h"
#include "common/clock.h"
#include "common/json.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

qint64 nowMs() { return Clock::instance().now().toMSecsSinceEpoch(); }

// The deny decision a region refusal stands for when its data is no decision.
RegionAccessDecision defaultDenial() {
    RegionAccessDecision d;
    d.verdict = u"deny"_s;
    d.source = u"signed_business_response"_s;
    d.evidence = {u"signed_region_unavailable"_s};
    // Plain local time, without the gateway offset that request timestamps carry.
    d.checkedAtMs = nowMs();
    return d;
}

}  // namespace

GatewayRequestPath::GatewayRequestPath(AntiblockTransport &transport, EndpointPool &pool, GatewaySession &session,
                                       PreferencesStore &prefs, std::function<void()> onRegionInvalidated)
    : _transport(transport), _pool(pool), _session(session), _regionStore(prefs),
      _onRegionInvalidated(std::move(onRegionInvalidated)) {}

// The epoch and the generation change before the callback runs, so a callback that reads them sees
// the new context. A call begun at generation 4 that is refused for its region after this step to
// 5 is then taken as stale.
void GatewayRequestPath::invalidateRegionContext() {
    _regionCollector.rotateNetworkEpoch();
    ++_regionGeneration;
    if (_onRegionInvalidated) _onRegionInvalidated();
}

QCoro::Task<GwOutcome<GwResult>> GatewayRequestPath::call(QString path, bool isSigned, nlohmann::ordered_json params,
                                                          QString type, std::optional<int> fanout) {
    // Both are noted before the first co_await, for regionRefused() to compare once the answer is
    // in. The epoch has to be a copy, because networkEpoch() returns a reference and the
    // collector's value may rotate in the meantime.
    const int generation = _regionGeneration;
    const QString epoch = _regionCollector.networkEpoch();
    // Key, user id and body are this call's own: a sign-in or sign-out while it
    // is under way does not change them.
    QByteArray key;
    qint64 uid = 0;
    if (isSigned) {
        if (!_session.hmacSecret())
            co_return GwError::gateway(u"missing signing key"_s, GwLayer::none, u"gateway_error"_s);
        key = *_session.hmacSecret();
        uid = _session.uid();
    } else {
        // Even a call that is not "signed" carries a signature, made with the app secret and user
        // id 0; isSigned only decides whose key is used.
        key = AppSecret::bytes();
    }
    const QByteArray body = QByteArray::fromStdString(params.dump());
    // Key, body and path are captured by value, so a try does not lean on the locals of this
    // coroutine. Only the request path itself must outlive the tries.
    GwAttemptFn tryAt = [this, path, key, uid, body](Endpoint e, QString ip) {
        return attempt(std::move(e), std::move(ip), path, key, uid, body);
    };
    auto sent = _pool.send(type, tryAt, fanout);
    auto result = co_await sent;
    if (!result) co_return result;
    const GwResult &answer = result.value();
    // Only a call made with the session key can report that session's device as revoked. A
    // throwing hook is caught, so the caller still receives the gateway's answer.
    if (answer.code == GwCode::deviceRevoked && isSigned && deviceRevokedHook) {
        try {
            deviceRevokedHook();
        } catch (...) {
            reportCaught(u"[GW] device-revoked hook failed"_s);
        }
    }
    if (answer.code == GwCode::regionUnavailable) co_return regionRefused(answer, generation, epoch);
    co_return result;
}

// Runs without suspending, so the context cannot change through another task between the check and
// the save. A current refusal is returned as it came; a stale one becomes a local result without
// data, and neither the store nor the hook sees it.
GwResult GatewayRequestPath::regionRefused(const GwResult &answer, int generation, const QString &epoch) {
    // An answer for a network or session that is no longer current says nothing
    // about the present one.
    if (_regionGeneration != generation || _regionCollector.networkEpoch() != epoch)
        return GwResult{GwCode::local, u"stale region response"_s, std::nullopt};
    // A refusal whose data cannot be parsed still counts as a denial.
    auto decision = answer.data ? RegionAccessDecision::tryParse(*answer.data) : std::nullopt;
    if (!decision) decision = defaultDenial();
    // Saved before the hook runs, so a hook that looks in the store already finds this decision.
    _regionStore.save(epoch, *decision);
    if (regionUnavailableHook) {
        try {
            regionUnavailableHook(*decision);
        } catch (...) {
            reportCaught(u"[GW] region-unavailable hook failed"_s);
        }
    }
    return answer;
}

QCoro::Task<GwOutcome<GwResult>> GatewayRequestPath::attempt(Endpoint endpoint, QString ip, QString path,
                                                             QByteArray key, qint64 uid, QByteArray body) {
    // attemptOnce() updates the clock offset before it returns a verified clock-skew answer, so a
    // second try has the corrected time. With the local clock at 1000000 ms and the server's at
    // 1090000, the offset becomes 90000 and the retry is stamped about 1090000. The retry's answer
    // is final, even if it is clock skew again.
    auto firstTask = attemptOnce(endpoint, ip, path, key, uid, body);
    auto first = co_await firstTask;
    if (!first || first.value().code != GwCode::clockSkew) co_return first;
    gwLog(u"clock skew rejected by gateway; local offset synced to "_s + QString::number(_clockOffsetMs) +
          u"ms, retrying once"_s);
    auto retryTask = attemptOnce(endpoint, ip, path, key, uid, body);
    auto retry = co_await retryTask;
    co_return retry;
}

QCoro::Task<GwOutcome<GwResult>> GatewayRequestPath::attemptOnce(Endpoint endpoint, QString ip, QString path,
                                                                 QByteArray key, qint64 uid, QByteArray body) {
    // The endpoint's own prefix is part of what is signed: prefix "/a" and path "/usage" are
    // signed and sent as "/a/usage".
    const QString fullPath = endpoint.path + path;
    // Timestamp, nonce and user id are made into text once and used both in the signature and in
    // the headers. Formatting or reading them a second time could give headers that no longer
    // match the signature.
    const QString ts = QString::number(nowMs() + _clockOffsetMs);
    const QString nonce = GatewaySigner::newNonce();
    const QString uidText = QString::number(uid);
    const QString sign = GatewaySigner::sign(body, key, nonce, fullPath, ts, uidText);
    const GwHeaders headers{{u"content-type"_s, u"application/json"_s},
                            {u"x-app-id"_s, u"pelkovpn-v2b"_s},
                            {u"x-app-ver"_s, QString::number(BuildInfo::appVersionCode())},
                            {u"x-app-build"_s, QString::number(BuildInfo::buildCode())},
                            {u"x-plat"_s, u"windows"_s},
                            {u"x-proto"_s, u"1"_s},
                            {u"x-ts"_s, ts},
                            {u"x-nonce"_s, nonce},
                            {u"x-uid"_s, uidText},
                            {u"x-sign"_s, sign},
                            {u"x-install-id"_s, _session.installId()}};
    auto request = _transport.requestOnce(body, endpoint, fullPath, headers, ip);
    auto response = co_await request;
    if (!response) co_return response.error();
    const GwResponse &r = response.value();
    // Checked before the signature, so that a web page in place of an answer gets its own error
    // label.
    if (r.isHtml())
        co_return GwError::gateway(u"decoy response (rejected) from "_s + ip, GwLayer::verify, u"decoy_response"_s);
    const auto serverTs = r.header(u"x-server-ts"_s);
    const auto serverSign = r.header(u"x-sign"_s);
    const QString text = r.bodyString();
    // The answer must verify under the same key that signed the request. Nothing below, the clock
    // offset included, may be read before this check has passed.
    if (!serverTs || !serverSign || !GatewaySigner::verifyResponse(text, key, *serverTs, *serverSign))
        co_return GwError::gateway(u"bad response signature from "_s + ip, GwLayer::verify, u"bad_signature"_s);
    bool numeric = false;
    const qint64 serverMs = serverTs->toLongLong(&numeric);
    // A timestamp that is no number leaves the old offset in place. The local time is taken on
    // arrival, so the answer's travel time goes into the offset.
    if (numeric) _clockOffsetMs = serverMs - nowMs();

    const auto json = pelko::json::parseOrDiscarded(text.toUtf8());
    if (json.is_discarded()) co_return GwError::platform(GwError::Kind::format, u"answer body is not JSON"_s);
    if (!json.is_object()) co_return GwError::gateway(u"bad envelope"_s, GwLayer::http, u"bad_envelope"_s);
    GwResult result;
    if (const auto it = json.find("code"); it != json.end() && it->is_number()) {
        const double c = it->get<double>();
        // Converting a double outside the range of int is undefined, hence the bound just below
        // its limit: 1001.7 becomes 1001, while 3e9 becomes GwCode::local. A missing code, or one
        // that is no number, leaves the default of GwResult.
        result.code = std::isfinite(c) && std::fabs(c) < 2e9 ? int(std::trunc(c)) : GwCode::local;
    }
    if (const auto it = json.find("msg"); it != json.end() && !it->is_null()) result.msg = jsonText(*it);
    // A null is treated like a missing field, so an empty optional stands for both.
    if (const auto it = json.find("data"); it != json.end() && !it->is_null()) result.data = *it;
    co_return result;
}
