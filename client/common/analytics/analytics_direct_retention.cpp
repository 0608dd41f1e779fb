/*
 * Queues two kinds of event in the direct outbox: traffic seen on a business day, and a new
 * install. load() decides the install state and caches the last traffic day, and the track methods
 * do nothing until the context is loaded. Progress is kept as stored strings, with a registry flag
 * as a second record of the install. The event is written before its marker, so an interruption
 * between the two leads to the same event id again.
 */
#include "common/analytics/analytics_direct_retention.h"

#include "common/analytics/analytics_context.h"
#include "common/analytics/analytics_ids.h"
#include "common/analytics/analytics_queue_store.h"
#include "common/analytics/analytics_queues.h"
#include "common/analytics/analytics_retention.h"
#include "common/clock.h"

using namespace Qt::StringLiterals;

namespace {

// These names locate state kept between runs; changing one would make what earlier runs stored
// invisible.
const QString kMarkerKeyPath = u"Software\\PelkoVPN\\Analytics"_s;
const QString kMarkerValue = u"windows_new_install_direct_v2_seen"_s;
const QString kInstallStateKey = u"amp_windows_new_install_direct_v2_state"_s;
const QString kTrafficDayKey = u"amp_windows_traffic_daily_direct_v2_last_day"_s;
const QString kPending = u"pending_new_install"_s;
const QString kRecorded = u"new_install_recorded"_s;
const QString kExisting = u"existing_before_v2"_s;

}  // namespace

AnalyticsDirectRetention::AnalyticsDirectRetention(AnalyticsContext &ctx, EventOutbox &outbox,
                                                   AnalyticsQueueStore &store, std::function<void()> startFlush)
    : _ctx(ctx), _outbox(outbox), _store(store), _startFlush(std::move(startFlush)) {}

QCoro::Task<void> AnalyticsDirectRetention::load() {
    co_await initialiseInstallState();
    _trafficMarkedDay = (co_await _store.getString(kTrafficDayKey)).value_or(QString());
}

bool AnalyticsDirectRetention::trafficMarkedToday() const {
    // Answers from memory without touching the store, and turns false by itself when the business
    // day changes. An empty day means that none was recorded.
    return !_trafficMarkedDay.isEmpty() && _trafficMarkedDay == AnalyticsIds::businessDayFor(Clock::instance().now());
}

QCoro::Task<void> AnalyticsDirectRetention::enqueue(QString activityDate, QString eventId, QString eventType,
                                                    qint64 timeMs) {
    // An id already in the outbox needs neither a second item nor another write.
    if (_outbox.contains(eventId)) co_return;
    Json item = Json::object();
    item["event"] = buildRetentionEvent(_ctx, eventId, eventType, activityDate, timeMs, _ctx.deviceId);
    item["created_at_ms"] = timeMs;
    _outbox.append(std::move(item));
    // On disk before the fact is marked done (the day, the install state).
    (void)co_await _store.writeNow(StoredQueue::direct);
}

QCoro::Task<void> AnalyticsDirectRetention::trackTrafficDaily() {
    AnalyticsContext::Busy busy(_ctx);
    try {
        if (!_ctx.loaded) co_return;
        if (_ctx.deviceId.isEmpty()) _ctx.deviceId = co_await _store.installId();
        const QString deviceId = _ctx.deviceId;
        // Nothing is marked without an install id, so a later call the same day tries again.
        if (deviceId.isEmpty()) co_return;
        const QDateTime now = Clock::instance().now();
        const QString day = AnalyticsIds::businessDayFor(now);
        // The stored day decides, not the cached one; a match refreshes the cache.
        if ((co_await _store.getString(kTrafficDayKey)) == day) {
            _trafficMarkedDay = day;
            co_return;
        }
        co_await enqueue(day, AnalyticsIds::directDailyEventIdFor(deviceId, day), u"windows_traffic_daily_direct_v2"_s,
                         now.toMSecsSinceEpoch());
        (void)co_await _store.setString(kTrafficDayKey, day);
        _trafficMarkedDay = day;
        // The event is queued and the day marked even while sending is disabled; only the flush
        // depends on it.
        if (_ctx.enabled) _startFlush();
    } catch (const std::exception &e) {
        _ctx.log(u"[AMP-DIRECT] traffic enqueue failed: "_s + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<void> AnalyticsDirectRetention::initialiseInstallState() {
    // Any stored state is final here, so the decision is made once.
    if (co_await _store.getString(kInstallStateKey)) co_return;
    // The cheapest evidence comes first: the id in memory, then the stored id, then the registry
    // flag, each asked only if the one before found nothing.
    const bool known = !_ctx.deviceId.isEmpty() || !(co_await _store.installId()).isEmpty();
    const bool existing = known || co_await _store.registryFlagSet(kMarkerKeyPath, kMarkerValue);
    // An existing install gets the registry flag too, so if the stored state is lost later, it is
    // still not taken for new.
    if (existing) {
        (void)co_await _store.setString(kInstallStateKey, kExisting);
        (void)co_await _store.setRegistryFlag(kMarkerKeyPath, kMarkerValue);
    } else {
        (void)co_await _store.setString(kInstallStateKey, kPending);
    }
}

QCoro::Task<void> AnalyticsDirectRetention::trackNewInstall() {
    if (!_ctx.loaded || _newInstallBusy) co_return;
    AnalyticsContext::Busy busy(_ctx);
    // Set before the first await, so an overlapping call cannot also read the pending state.
    _newInstallBusy = true;
    try {
        co_await initialiseInstallState();
        if ((co_await _store.getString(kInstallStateKey)) == kPending) {
            if (_ctx.deviceId.isEmpty()) _ctx.deviceId = co_await _store.installId();
            const QString deviceId = _ctx.deviceId;
            // Without an id the state stays pending, and the next call tries again.
            if (!deviceId.isEmpty()) {
                const QDateTime now = Clock::instance().now();
                // The id leaves out the day, so a retry after midnight still repeats the same one.
                co_await enqueue(AnalyticsIds::businessDayFor(now), AnalyticsIds::directInstallEventIdFor(deviceId),
                                 u"windows_new_install_direct_v2"_s, now.toMSecsSinceEpoch());
                (void)co_await _store.setString(kInstallStateKey, kRecorded);
                (void)co_await _store.setRegistryFlag(kMarkerKeyPath, kMarkerValue);
                if (_ctx.enabled) _startFlush();
            }
        }
    } catch (const std::exception &e) {
        _ctx.log(u"[AMP-DIRECT] new install enqueue failed: "_s + QString::fromUtf8(e.what()));
    }
    // Reached after an exception too, so one failure does not block later calls.
    _newInstallBusy = false;
}
