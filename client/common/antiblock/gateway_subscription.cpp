/*
 * Fetches the account's encrypted subscription, opens it with the session key and keeps the last
 * opened result in memory. A fetch first tries the fresh cache, then sends the request and sorts
 * the outcome into transport failure, no plan, an envelope to open, or another refusal. Transport
 * failures and other refusals fall back to the cached result, marked with the failure; no plan and
 * a failed decryption do not. Since the session can change whenever fetch is suspended, the key is
 * copied before the request and compared again before a result is kept.
 */
#include "common/antiblock/gateway_subscription.h"

#include "common/antiblock/crypto.h"
#include "common/antiblock/endpoint.h"
#include "common/antiblock/gateway_neighbours.h"
#include "common/antiblock/gateway_request_path.h"
#include "common/antiblock/gateway_session.h"
#include "common/antiblock/gw_codes.h"
#include "common/antiblock/log.h"
#include "common/antiblock/subscription_funnel_sink.h"
#include "common/clock.h"

#include <utility>

using namespace Qt::StringLiterals;
using json = nlohmann::ordered_json;

namespace {

// Wall time dates the cache, while monoMs measures durations, which a change of the system clock
// must not distort.
qint64 wallMs() { return Clock::instance().now().toMSecsSinceEpoch(); }
qint64 monoMs() { return Clock::instance().monotonic().count(); }

// A member missing from the envelope reads as the text "null", which never opens.
QString envelopeText(const json &data, const char *key) {
    const auto it = data.find(key);
    if (it == data.end() || it->is_null()) return u"null"_s;
    return jsonText(*it);
}

}  // namespace

GatewaySubscription::GatewaySubscription(GatewayRequestPath &requests, GatewaySession &session,
                                         GatewayNeighboursSlot &neighbours)
    : _requests(requests), _session(session), _neighbours(neighbours) {}

// Needs a cached result, since an empty optional is dereferenced otherwise; fetch calls it only
// after checking for one.
SubscriptionResult GatewaySubscription::staleCopy(const GwError &failure) const {
    SubscriptionResult copy = *_cache;  // a copy: the cache stays whole
    copy.fallbackFor = failure;
    return copy;
}

// A fetch in flight is not cancelled and may fill the cache again if the session key is still the
// same when its answer arrives.
void GatewaySubscription::drop() {
    _cache.reset();
    _cachedAtMs = 0;
}

QCoro::Task<GwOutcome<SubscriptionResult>> GatewaySubscription::fetch(bool force, SubscriptionFunnelSink *funnel) {
    if (!_session.active()) co_return GwError::gateway(u"not logged in"_s, GwLayer::none, u"gateway_error"_s);
    if (!force && _cache) {
        // A clock set back makes the age negative: that result is not known to be fresh.
        const qint64 age = wallMs() - _cachedAtMs;
        // With a result kept at 100000 ms, a call at 119999 has age 19999 and is served from here;
        // at 120000 the age is 20000 and the request goes out. A clock moved back to 90000 gives
        // -10000 and also fetches.
        if (age >= 0 && age < kFreshMs) {
            if (funnel) {
                funnel->fetchOk(0, u"ttl_cache"_s);
                funnel->decryptSkipped(u"cached"_s);
            }
            co_return std::as_const(*_cache);  // a copy: the cache stays whole
        }
    }
    // Started before the network type is awaited, so the reported duration includes that wait as
    // well as the request.
    const qint64 started = monoMs();
    json body;
    body["capabilities"] = json::array({"identity-v2", "network-observation-v1"});
    body["scheduler_context"] = schedulerContextFor(_neighbours.current(), _session.uid()).toStdString();
    auto networkType = observationNetworkType(_neighbours.shared());
    body["network_type"] = (co_await networkType).toStdString();
    const json scope = _neighbours.current().observationRequestFields();
    // These fields are written last and replace members of the same name set above; a scope that
    // is not an object adds nothing.
    if (scope.is_object())
        for (const auto &[k, v] : scope.items()) body[k] = v;
    // The key the envelope opens with is the one of the session this request was sent in.
    const std::optional<QByteArray> aesKey = _session.aesKey();

    auto call = _requests.call(u"/subscribe"_s, true, body, u"sub"_s, 1);
    auto answer = co_await call;
    // Read after the wait, so a drop() during the request leaves nothing to fall back to. No
    // suspension follows before staleCopy, so the answer holds until then.
    const bool cached = _cache.has_value();
    if (!answer) {
        gwLog(u"subscribe fetch transport failed"_s + (cached ? u" (fallback to cache)"_s : QString()) + u": "_s +
              gwMaskText(answer.error().toString()));
        if (funnel) funnel->fetchFail(answer.error(), std::nullopt, monoMs() - started, cached);
        if (!cached) co_return answer.error();
        if (funnel) funnel->decryptSkipped(u"stale_cache"_s);
        co_return staleCopy(answer.error());
    }
    const GwResult &r = answer.value();
    // Checked before any fallback: an account without a plan gets the error even when an older
    // result is cached, and the funnel is told that no cache stood in.
    if (r.code == GwCode::noPlan) {
        if (funnel) funnel->fetchFail(std::nullopt, GwCode::noPlan, monoMs() - started, false);
        co_return GwError::subscriptionUnavailable(r.msg.isEmpty() ? u"subscription unavailable"_s : r.msg);
    }
    if (r.code == GwCode::ok && r.data && r.data->is_object()) {
        if (funnel) funnel->fetchOk(monoMs() - started, u"net"_s);
        const json &env = *r.data;
        const qint64 openStarted = monoMs();
        // Starts as an error so that a missing key takes the same failure path as a failed
        // decryption. The key can be missing despite the check at the top, because the session may
        // end while the network type is awaited.
        GwOutcome<QString> opened = GwError::gateway(u"no session key"_s, GwLayer::none, u"gateway_error"_s);
        if (aesKey)
            opened = GatewayCrypto::openSubscription(envelopeText(env, "aad"), *aesKey, envelopeText(env, "ct"),
                                                     envelopeText(env, "iv"), envelopeText(env, "tag"));
        if (!opened) {
            gwLog(u"subscribe decrypt failed: "_s + opened.error().toString());
            if (funnel) funnel->decryptFail(monoMs() - openStarted);
            co_return opened.error();
        }
        if (funnel) funnel->decryptOk(monoMs() - openStarted);
        SubscriptionResult result;
        if (const auto it = env.find("userinfo"); it != env.end() && !it->is_null()) result.userinfo = jsonText(*it);
        result.yaml = opened.value();
        // A sign-out or another sign-in while this was in flight: the answer
        // belongs to a session that is gone and is not kept for the next one.
        if (_session.aesKey() == aesKey) {
            // The caller still receives the result when the keys differ; it is just not kept. The
            // 20 s run from this moment, not from the start of the request.
            _cache = result;
            _cachedAtMs = wallMs();
        }
        co_return result;
    }
    // An ok code whose data is missing or not an object also ends up here, so the logged and
    // reported code can be 0.
    gwLog(u"subscribe fetch failed code="_s + QString::number(r.code) + u" msg=\""_s + r.msg + u"\""_s +
          (cached ? u" (fallback to cache)"_s : QString()));
    if (funnel) funnel->fetchFail(std::nullopt, r.code, monoMs() - started, cached);
    const GwError refused =
        GwError::gateway(r.msg.isEmpty() ? u"subscribe failed"_s : r.msg, GwLayer::none, u"gateway_error"_s);
    // The stale copy carries the refusal in fallbackFor, which is how a caller tells it from a
    // fresh result.
    if (cached) {
        if (funnel) funnel->decryptSkipped(u"stale_cache"_s);
        co_return staleCopy(refused);
    }
    co_return refused;
}
