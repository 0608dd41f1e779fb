/*
 * Wires the parts of the analytics client together and forwards the public calls to them. Ordinary
 * events are put together here, in track, and join the general queue, while retention, direct and
 * crash-rate events are left to their own parts. The parts share one context, which the
 * constructor fills in part and init completes; until init has found an API key, track drops what
 * it is given. The queues are changed in memory, the store is told which one changed, and
 * startFlush hands sending to the delivery part.
 */
#include "common/analytics/analytics.h"

#include "common/analytics/analytics_context.h"
#include "common/analytics/analytics_delivery.h"
#include "common/analytics/analytics_direct_retention.h"
#include "common/analytics/analytics_queue_store.h"
#include "common/analytics/analytics_queues.h"
#include "common/analytics/telemetry_environment.h"
#include "common/antiblock/gateway_client.h"
#include "common/antiblock/gateway_service.h"
#include "common/app_path.h"
#include "common/clock.h"
#include "platform/preferences_store.h"
#include "platform/registry.h"

using namespace Qt::StringLiterals;

namespace {

constexpr std::size_t kDirectCap = 300;
// The general queue's length at which track starts a flush without waiting for more events.
constexpr std::size_t kFlushAt = 20;

}  // namespace

// The store needs the three queues, the event parts need the store, and delivery needs the
// retention part, which fixes the order of these steps. The flush callback reads _delivery, which
// is null until the last step, so no part may call it from its own constructor.
Analytics::Analytics(Dependencies deps)
    : _ctx(std::make_unique<AnalyticsContext>()), _general(std::make_unique<GeneralQueue>()),
      _retentionOutbox(std::make_unique<EventOutbox>()), _directOutbox(std::make_unique<EventOutbox>(kDirectCap)) {
    _ctx->settings = std::move(deps.settings);
    // Gives endpoint() an answer before init, which works it out again for the configured zone.
    _ctx->endpoint = _ctx->settings.endpointFor(u"EU"_s);
    _store = std::make_unique<AnalyticsQueueStore>(std::move(deps.prefs), std::move(deps.registry), *_general,
                                                   *_retentionOutbox, *_directOutbox);
    auto flush = [this] { startFlush(); };
    _retention = std::make_unique<AnalyticsRetention>(*_ctx, *_retentionOutbox, *_store, std::move(deps.signer), flush);
    _direct = std::make_unique<AnalyticsDirectRetention>(*_ctx, *_directOutbox, *_store, flush);
    _diagnostics = std::make_unique<AnalyticsDiagnostics>(*_ctx, *_general, *_store, flush);
    _delivery =
        std::make_unique<AnalyticsDelivery>(*_ctx, *_general, *_retentionOutbox, *_directOutbox, *_store, *_retention);
}

// Defaulted where the parts' types are complete. Delivery goes first and the context last, so the
// store is destroyed while the queues it refers to still exist.
Analytics::~Analytics() = default;

// The object is made on first use and its destructor does not run at exit, so pending queue
// changes must be written through flushToDisk before the process ends.
Analytics &Analytics::instance() {
    static Analytics *analytics = [] {
        Dependencies deps;
        deps.prefs = std::make_shared<PreferencesStore>(AppPath::instance().sharedPreferencesPath());
        deps.registry = currentUserRegistry();
        // Asks for the gateway and its session at each call, so a login that happens after this
        // client was made is noticed. Without a session there is no signature, and the answer is
        // nullopt.
        deps.signer = [](const QString &day, const QString &id, const QString &type) -> std::optional<Json> {
            GatewayClient &gw = gateway();
            if (!gw.hasSession()) return std::nullopt;
            return gw.signRetentionEvent(day, id, type);
        };
        deps.settings = AnalyticsSettings::current();
        return new Analytics(std::move(deps));  // lives until the process ends
    }();
    return *analytics;
}

void Analytics::startFlush() { _delivery->start(); }

// May be called again: the settings are applied afresh, but the stored queues are read the first
// time only. Busy lives in the coroutine's frame, so the client counts as running across every
// suspension.
QCoro::Task<void> Analytics::init(QString appVersion, std::function<void(const QString &)> log) {
    AnalyticsContext::Busy busy(*_ctx);
    AnalyticsContext &ctx = *_ctx;
    ctx.logSink = std::move(log);
    const AnalyticsSettings &s = ctx.settings;
    ctx.apiKey = s.apiKey.trimmed();
    const QString zone = s.zone.isEmpty() ? u"EU"_s : s.zone;
    ctx.endpoint = s.endpointFor(zone);
    ctx.appVersion = appVersion;
    ctx.buildCode = s.buildCode;
    ctx.environment = normalizeTelemetryEnvironment(s.environment);
    // The key was trimmed above, so one made of spaces also counts as unset. This flag stops
    // track, but the retention calls below are forwarded without looking at it.
    ctx.enabled = !ctx.apiKey.isEmpty();

    if (!ctx.loaded) {
        try {
            co_await loadQueues();
        } catch (const std::exception &e) {
            ctx.log(u"[AMP] queue load failed: "_s + QString::fromUtf8(e.what()));
        }
        // Set after a failed read too, so the client carries on with what it has and a later init
        // does not read again.
        ctx.loaded = true;
    }

    // What was read is written back pruned and without the elements that
    // could not be read.
    _retention->prune();
    for (StoredQueue which : {StoredQueue::general, StoredQueue::retention, StoredQueue::direct})
        _store->changed(which);

    _delivery->restart();
    if (ctx.enabled) {
        ctx.log(u"[AMP] init ok, zone="_s + zone + u", queued="_s + QString::number(_general->size()) +
                u", retention="_s + QString::number(_retentionOutbox->size()) + u", direct="_s +
                QString::number(_directOutbox->size()));
    } else {
        ctx.log(u"[AMP] disabled (empty api key); gateway retention remains enabled"_s);
    }
}

// An exception ends the loading at that step and keeps what came before: if the retention queue
// cannot be read, the general events are already in memory and the direct ones are not loaded.
QCoro::Task<void> Analytics::loadQueues() {
    _ctx->deviceId = co_await _store->installId();
    const auto general = co_await _store->readQueue(StoredQueue::general);
    _general->load(general.items);
    const auto retention = co_await _store->readQueue(StoredQueue::retention);
    _retentionOutbox->load(retention.items);
    const auto direct = co_await _store->readQueue(StoredQueue::direct);
    _directOutbox->load(direct.items);
    co_await _direct->load();
}

void Analytics::track(const QString &eventType, Json props) {
    try {
        const AnalyticsContext &ctx = *_ctx;
        if (!ctx.enabled) return;
        const qint64 time = Clock::instance().now().toMSecsSinceEpoch();
        // Taken before the append, for two uses. It goes into the insert id, to tell apart events
        // of one type queued in the same millisecond, and it shows below whether the queue was
        // empty. An event that finds 0 queued starts a flush at once, one that finds 5 waits, and
        // one that finds 19 makes 20 and starts a flush.
        const std::size_t n = _general->size();
        Json properties = Json::object();
        // Set before the caller's properties are copied in, so a caller may replace it. Props that
        // are not an object are ignored, and the event is still queued.
        properties["build_code"] = ctx.buildCode;
        if (props.is_object())
            for (auto it = props.begin(); it != props.end(); ++it) properties[it.key()] = std::move(it.value());
        // Set after the copy, so a caller's properties cannot override the environment or the test
        // mark derived from it.
        properties["telemetry_environment"] = ctx.environment;
        properties["is_test_event"] = ctx.environment != u"production"_s;
        Json ev = Json::object();
        ev["event_type"] = eventType;
        ev["insert_id"] = AnalyticsIds::trackInsertIdFor(eventType, ctx.deviceId, time, qsizetype(n));
        ev["time"] = time;
        ev["platform"] = "windows";
        ev["app_version"] = ctx.appVersion;
        ev["event_properties"] = std::move(properties);
        _general->append(std::move(ev));
        _store->changed(StoredQueue::general);
        if (n == 0 || _general->size() >= kFlushAt) startFlush();
    } catch (const std::exception &e) {
        _ctx->log(u"[AMP] track failed: "_s + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<bool> Analytics::flushToDisk() {
    AnalyticsContext::Busy busy(*_ctx);
    co_return co_await _store->flush();
}

QCoro::Task<void> Analytics::trackDailyActive() { co_await _retention->trackDailyActive(); }
QCoro::Task<void> Analytics::trackVpnActiveDaily() { co_await _retention->trackVpnActiveDaily(); }
QCoro::Task<void> Analytics::trackFirstOpen() { co_await _retention->trackFirstOpen(); }

QCoro::Task<std::vector<Json>> Analytics::pendingGatewayEvents() {
    co_return co_await _retention->pendingGatewayEvents();
}

QCoro::Task<void> Analytics::acknowledgeGateway(Json acks) { co_await _retention->acknowledgeGateway(std::move(acks)); }

QCoro::Task<void> Analytics::trackWindowsTrafficDailyDirect() { co_await _direct->trackTrafficDaily(); }
bool Analytics::trafficMarkedToday() const { return _direct->trafficMarkedToday(); }
QCoro::Task<void> Analytics::trackWindowsNewInstallDirect() { co_await _direct->trackNewInstall(); }

// The strings are taken by value because a coroutine may resume after the caller's own have gone;
// they are then moved along to the diagnostics part.
QCoro::Task<bool> Analytics::trackWindowsCrashDirect(bool fatal, QString crashKind, QString errorType, qint64 timeMs,
                                                     QString reason, QString sessionId, std::optional<QString> stack,
                                                     CrashDetails details) {
    co_return co_await _diagnostics->trackCrash(fatal, std::move(crashKind), std::move(errorType), timeMs,
                                                std::move(reason), std::move(sessionId), std::move(stack),
                                                std::move(details));
}

QCoro::Task<bool> Analytics::trackWindowsSessionStartDirect(qint64 timeMs, QString sessionId,
                                                            std::optional<QString> sourceAppVersion,
                                                            std::optional<QString> sourceTelemetryEnvironment) {
    co_return co_await _diagnostics->trackSessionStart(timeMs, std::move(sessionId), std::move(sourceAppVersion),
                                                       std::move(sourceTelemetryEnvironment));
}

QCoro::Task<bool> Analytics::trackWindowsMarkerDropDirect(qint64 droppedCrashMarkers, qint64 droppedSessionMarkers,
                                                          std::optional<qint64> newestDroppedMs,
                                                          std::optional<qint64> oldestDroppedMs) {
    co_return co_await _diagnostics->trackMarkerDrop(droppedCrashMarkers, droppedSessionMarkers, newestDroppedMs,
                                                     oldestDroppedMs);
}

bool Analytics::enabled() const { return _ctx->enabled; }
bool Analytics::loaded() const { return _ctx->loaded; }
bool Analytics::flushing() const { return _delivery->flushing(); }
const QString &Analytics::endpoint() const { return _ctx->endpoint; }
const QString &Analytics::deviceId() const { return _ctx->deviceId; }
int Analytics::generalCount() const { return int(_general->size()); }
int Analytics::retentionCount() const { return int(_retentionOutbox->size()); }
int Analytics::directCount() const { return int(_directOutbox->size()); }
// Refers to the live outbox, as directItems does; copy the items to keep them across later queue
// changes.
const std::vector<Json> &Analytics::retentionItems() const { return _retentionOutbox->items(); }
const std::vector<Json> &Analytics::directItems() const { return _directOutbox->items(); }
// Adds the open Busy scopes to the store's background writes, so one of each gives 2, and idle()
// needs both at zero.
int Analytics::running() const { return _ctx->running + _store->backgroundWrites(); }
bool Analytics::writePending() const { return _store->writePending(); }

// Returns copies because a queue entry wraps its event, so there is no plain vector of events to
// refer to.
std::vector<Json> Analytics::generalEvents() const {
    std::vector<Json> out;
    out.reserve(_general->size());
    for (const auto &e : _general->entries()) out.push_back(e.event);
    return out;
}
