/*
 * Queues the daily and first-open events and keeps each until its two delivery flags are set or it
 * grows too old. track() is the common path: it checks a marker preference, puts an item in the
 * outbox, has the outbox written and then stores the marker. pendingGatewayEvents() hands out
 * copies for the gateway, and acknowledgeGateway() flags the accepted ones and lets prune() drop
 * what is finished. Tracking and handing out events do nothing until the context is marked loaded.
 */
#include "common/analytics/analytics_retention.h"

#include "common/analytics/analytics_context.h"
#include "common/analytics/analytics_ids.h"
#include "common/analytics/analytics_queue_store.h"
#include "common/analytics/analytics_queues.h"
#include "common/clock.h"
#include "common/json_fields.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace {

constexpr std::size_t kGatewayBatch = 64;
// 1,209,600 seconds are 14 days of 86,400 seconds, held here in milliseconds.
constexpr qint64 kMaxAgeMs = 1209600LL * 1000;

// A string is taken as it is, because its JSON form would carry quotes and match no event id; a
// number such as 12 becomes "12".
QString idText(const Json &v) {
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    return pelko::json::dumpText(v);
}

bool flagSet(const Json &item, const char *key) { return pelko::json::flagOr(item, key, false); }

}  // namespace

Json buildRetentionEvent(const AnalyticsContext &ctx, const QString &eventId, const QString &eventType,
                         const QString &activityDate, qint64 timeMs, const QString &deviceId) {
    Json ev = Json::object();
    ev["event_id"] = eventId;
    ev["event_type"] = eventType;
    ev["activity_date"] = activityDate;
    ev["occurred_at_ms"] = timeMs;
    ev["platform"] = "windows";
    ev["app_version"] = ctx.appVersion;
    ev["install_id"] = deviceId;
    ev["build_code"] = ctx.buildCode;
    ev["telemetry_environment"] = ctx.environment;
    // The comparison is exact, so any other spelling, or an empty environment, marks the event as
    // a test.
    ev["is_test_event"] = ctx.environment != u"production"_s;
    return ev;
}

AnalyticsRetention::AnalyticsRetention(AnalyticsContext &ctx, EventOutbox &outbox, AnalyticsQueueStore &store,
                                       Signer signer, std::function<void()> startFlush)
    : _ctx(ctx), _outbox(outbox), _store(store), _signer(std::move(signer)), _startFlush(std::move(startFlush)) {}

bool AnalyticsRetention::sign(Json &event) const {
    if (!event.is_object() || event.contains("signature") || !_signer) return false;
    auto text = [&](const char *k) { return pelko::json::textOr(event, k); };
    const auto signature = _signer(text("activity_date"), text("event_id"), text("event_type"));
    if (!signature || !signature->is_object()) return false;
    // All three fields are checked before one is copied. A half-signed event that already had
    // "signature" would be refused by the check at the top and could not be completed later.
    for (const char *k : {"signature_uid", "signature_version", "signature"}) {
        if (!signature->contains(k)) return false;
    }
    for (const char *k : {"signature_uid", "signature_version", "signature"}) event[k] = (*signature)[k];
    return true;
}

bool AnalyticsRetention::prune() {
    const qint64 cutoff = Clock::instance().now().toMSecsSinceEpoch() - kMaxAgeMs;
    const std::size_t before = _outbox.size();
    _outbox.removeIf([&](const Json &item) {
        // A missing creation time reads as 0 and never ages out; such an item leaves only once
        // both flags are set.
        const qint64 at = pelko::json::wholeNumberOr(item, "created_at_ms", 0);
        return (flagSet(item, "gateway_sent") && flagSet(item, "amp_sent")) || (at > 0 && at < cutoff);
    });
    return _outbox.size() != before;
}

// The marker under prefKey says the event is done when it equals prefValue: the day for daily
// events, a constant for the first open. The strings are taken by value because they must survive
// the suspensions.
QCoro::Task<void> AnalyticsRetention::track(QString eventType, QString prefKey, QString prefValue,
                                            std::optional<QString> activityDate) {
    AnalyticsContext::Busy busy(_ctx);
    try {
        if (!_ctx.loaded) co_return;
        if (_ctx.deviceId.isEmpty()) _ctx.deviceId = co_await _store.installId();
        const QString deviceId = _ctx.deviceId;
        // Without an install id nothing is queued and no marker is written, so a later call tries
        // again.
        if (deviceId.isEmpty()) co_return;
        if (_markers.value(prefKey) == prefValue) co_return;
        const std::optional<QString> marker = co_await _store.getString(prefKey);
        if (marker) _markers.insert(prefKey, *marker);
        if (marker == prefValue) co_return;
        const QDateTime now = Clock::instance().now();
        const qint64 time = now.toMSecsSinceEpoch();
        const QString day = activityDate.value_or(AnalyticsIds::businessDayFor(now));
        const QString eventId = AnalyticsIds::eventIdFor(eventType, deviceId, day);
        // The id is already present when an earlier run stored the outbox but not the marker on
        // the same day; then only the marker remains to be written.
        if (!_outbox.contains(eventId)) {
            Json event = buildRetentionEvent(_ctx, eventId, eventType, day, time, deviceId);
            // The result is ignored on purpose: an unsigned event is queued all the same, and
            // pendingGatewayEvents() tries to sign it again.
            sign(event);
            Json item = Json::object();
            item["event"] = std::move(event);
            item["gateway_sent"] = false;
            item["amp_sent"] = false;
            item["created_at_ms"] = time;
            _outbox.append(std::move(item));
            // On disk before the day is marked done: otherwise a crash in
            // between would lose the day's event for good.
            (void)co_await _store.writeNow(StoredQueue::retention);
        }
        // Remembered only once stored, so after a failed write the next call goes back to the disk
        // instead of trusting the cache.
        if (co_await _store.setString(prefKey, prefValue)) _markers.insert(prefKey, prefValue);
        if (_ctx.enabled) _startFlush();
    } catch (const std::exception &e) {
        _ctx.log(u"[RETENTION] enqueue failed: "_s + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<void> AnalyticsRetention::trackDailyActive() {
    const QString day = AnalyticsIds::businessDayFor(Clock::instance().now());
    // One reading of the clock serves as both marker and activity date, so the two cannot differ
    // around midnight.
    co_await track(u"client_active_daily_v2"_s, u"retention_last_active_day_v2"_s, day, day);
}

QCoro::Task<void> AnalyticsRetention::trackVpnActiveDaily() {
    const QString day = AnalyticsIds::businessDayFor(Clock::instance().now());
    co_await track(u"vpn_active_daily_v1"_s, u"retention_last_vpn_day_v1"_s, day, day);
}

QCoro::Task<void> AnalyticsRetention::trackFirstOpen() {
    // The constant marker makes this once per install instead of once per day; without a date,
    // track() uses the current business day.
    co_await track(u"client_first_open_v1"_s, u"retention_first_open_v1"_s, u"1"_s, std::nullopt);
}

QCoro::Task<std::vector<Json>> AnalyticsRetention::pendingGatewayEvents() {
    AnalyticsContext::Busy busy(_ctx);
    std::vector<Json> out;
    if (!_ctx.loaded) co_return out;
    try {
        bool signedAny = false;
        for (Json &item : _outbox.items()) {
            if (flagSet(item, "gateway_sent")) continue;
            if (!item.contains("event") || !item["event"].is_object()) continue;
            // Signed inside the outbox before the copy is taken, so the stored item and the
            // returned event carry the same signature. The loop never suspends, so the references
            // into the outbox stay valid.
            if (sign(item["event"])) signedAny = true;
            out.push_back(item["event"]);
            if (out.size() == kGatewayBatch) break;
        }
        // One write after the loop covers all new signatures. If it throws, the events gathered so
        // far are still returned.
        if (signedAny) (void)co_await _store.writeNow(StoredQueue::retention);
    } catch (const std::exception &e) {
        _ctx.log(u"[RETENTION] pending read failed: "_s + QString::fromUtf8(e.what()));
    }
    co_return out;
}

QCoro::Task<void> AnalyticsRetention::acknowledgeGateway(Json acks) {
    AnalyticsContext::Busy busy(_ctx);
    try {
        QSet<QString> ids;
        if (acks.is_array())
            for (const auto &v : acks) ids.insert(idText(v));
        // An answer that is not an array, or is an empty one, ends here without pruning or a disk
        // write.
        if (ids.isEmpty()) co_return;
        for (Json &item : _outbox.items())
            if (ids.contains(EventOutbox::eventIdOf(item))) item["gateway_sent"] = true;
        // Runs after the flags are set, so an item that already had "amp_sent" leaves the outbox
        // in the same write.
        prune();
        (void)co_await _store.writeNow(StoredQueue::retention);
    } catch (const std::exception &e) {
        _ctx.log(u"[RETENTION] acknowledge failed: "_s + QString::fromUtf8(e.what()));
    }
}
