/*
 * Turns crashes, session starts and counts of dropped markers into events in the general queue.
 * Each track method builds its own properties and a deduplication key; enqueue() adds the shared
 * fields, appends the event unless its key is already queued, waits for the disk write and only
 * then asks for a flush. Fatal crashes are labelled as the numerator and session starts as the
 * denominator of one metric scope, and the rest are diagnostic only. Nothing is queued until the
 * context is loaded and enabled.
 */
#include "common/analytics/analytics_diagnostic.h"

#include "common/analytics/analytics_context.h"
#include "common/analytics/analytics_ids.h"
#include "common/analytics/analytics_queue_store.h"
#include "common/analytics/analytics_queues.h"
#include "common/analytics/telemetry_environment.h"
#include "common/antiblock/crypto.h"
#include "common/clock.h"

using namespace Qt::StringLiterals;

namespace {

const char *const kMetricScope = "windows_direct_crash_rate";

// "1.4.2+37" is reported as "1.4.2"; a leading "+" is not a build suffix.
QString canonicalWindowsDiagnosticVersion(const QString &version) {
    // indexOf() gives -1 without a plus and 0 for a leading one; both leave the text whole.
    const qsizetype plus = version.indexOf(u'+');
    return plus > 0 ? version.left(plus) : version;
}

}  // namespace

AnalyticsDiagnostics::AnalyticsDiagnostics(AnalyticsContext &ctx, GeneralQueue &general, AnalyticsQueueStore &store,
                                           std::function<void()> startFlush)
    : _ctx(ctx), _general(general), _store(store), _startFlush(std::move(startFlush)) {}

// The arguments are taken by value because they must survive the awaits in the coroutine frame.
// False does not prove that the event is absent: after a failed write it is still queued in
// memory.
QCoro::Task<bool> AnalyticsDiagnostics::enqueue(QString dedupKey, QString eventType, qint64 timeMs, Json props,
                                                std::optional<QString> sourceAppVersion,
                                                std::optional<QString> sourceEnvironment) {
    AnalyticsContext::Busy busy(_ctx);
    try {
        if (!_ctx.loaded || !_ctx.enabled) co_return false;
        // A missing install id does not refuse the event; it is queued with an empty insert id.
        if (_ctx.deviceId.isEmpty()) _ctx.deviceId = co_await _store.installId();
        const QString deviceId = _ctx.deviceId;
        if (dedupKey.isEmpty()) co_return false;
        // The install id is part of the hash, so hashing an empty one would give an id that no
        // longer matches once the real one is known.
        const QString insertId =
            deviceId.isEmpty() ? QString() : AnalyticsIds::windowsDiagnosticEventIdFor(eventType, deviceId, dedupKey);

        const QString source = sourceAppVersion ? sourceAppVersion->trimmed() : QString();
        // A source version that is absent or blank falls back to this process's own version.
        const QString version = source.isEmpty() ? _ctx.appVersion.trimmed() : source;
        const QString canonical = canonicalWindowsDiagnosticVersion(version);
        const QString environment =
            sourceEnvironment ? normalizeTelemetryEnvironment(*sourceEnvironment) : _ctx.environment;

        // A duplicate skips the append but still reaches the write below, so reporting again after
        // a failed write gives the queued event another chance to reach the disk.
        if (!_general.containsDiagnostic(eventType, dedupKey)) {
            Json properties = Json::object();
            properties["build_code"] = _ctx.buildCode;
            // For "1.4.2+37" app_version is "1.4.2" and the full text goes here; for plain "1.4.2"
            // the property is left out.
            if (canonical != version) properties["source_app_version"] = version;
            properties["occurred_at_ms"] = timeMs;
            properties["delivery_source"] = "client_direct";
            properties["identity_scope"] = "stable_install_id";
            properties["schema_version"] = 1;
            // The caller's properties may replace the defaults set above, but not the environment
            // and test flag, which are set after them.
            if (props.is_object())
                for (auto it = props.begin(); it != props.end(); ++it) properties[it.key()] = it.value();
            properties["telemetry_environment"] = environment;
            properties["is_test_event"] = environment != u"production"_s;
            Json ev = Json::object();
            ev["event_type"] = eventType;
            ev["insert_id"] = insertId;
            ev["_windows_diagnostic_key"] = dedupKey;
            ev["time"] = timeMs;
            ev["platform"] = "windows";
            ev["app_version"] = canonical;
            ev["event_properties"] = std::move(properties);
            _general.append(std::move(ev));
        }
        // A crash report must be on disk before the caller relies on it (and
        // skips the crash marker).
        const bool written = co_await _store.writeNow(StoredQueue::general);
        // The flush starts only once the event is on disk, for a new event and a duplicate alike.
        if (written) _startFlush();
        co_return written;
    } catch (const std::exception &e) {
        _ctx.log(u"[AMP-CRASH] enqueue failed: "_s + QString::fromUtf8(e.what()));
        co_return false;
    }
}

QCoro::Task<bool> AnalyticsDiagnostics::trackCrash(bool fatal, QString crashKind, QString errorType, qint64 timeMs,
                                                   QString reason, QString sessionId, std::optional<QString> stack,
                                                   WindowsCrashDetails details) {
    // Cleaning comes before hashing, so the same trace from two user folders gives one signature.
    const QString type = AnalyticsIds::sanitizeCrashText(errorType, 128);
    const QString why = AnalyticsIds::sanitizeCrashText(reason, 512);
    const QString trace = AnalyticsIds::sanitizeCrashText(stack.value_or(QString()), 1024);
    // The reason is left out, so crashes that differ only in their message share a signature. The
    // trace counts only up to its 1024-character limit.
    const QString signature = GatewayCrypto::sha256Hex((crashKind + u'|' + type + u'|' + trace).toUtf8());
    // The time keeps two identical crashes in one session apart, while a second report of the same
    // crash gives the same key.
    const QString key = sessionId + u'|' + crashKind + u'|' + QString::number(timeMs) + u'|' + signature;

    Json props = Json::object();
    props["crash_kind"] = crashKind;
    props["error_type"] = type;
    props["signature"] = signature;
    props["fatal"] = fatal;
    if (!sessionId.isEmpty()) props["session_id"] = sessionId;
    if (!why.isEmpty()) props["reason"] = why;
    if (!trace.isEmpty()) props["stack_head"] = trace;
    props["metric_scope"] = kMetricScope;
    props["event_role"] = fatal ? "numerator" : "diagnostic_only";
    // Applied last, so these replace standard properties of the same name, the signature included;
    // the key above is already fixed and does not change.
    if (details.properties.is_object())
        for (auto it = details.properties.begin(); it != details.properties.end(); ++it) props[it.key()] = it.value();

    // The name is hashed into the insert id, so renaming an event also changes its ids.
    const QString name = fatal ? u"windows_crash_direct_v1"_s : u"windows_lumen_error_direct_v1"_s;
    co_return co_await enqueue(key, name, timeMs, std::move(props), details.sourceAppVersion,
                               details.sourceTelemetryEnvironment);
}

QCoro::Task<bool> AnalyticsDiagnostics::trackSessionStart(qint64 timeMs, QString sessionId,
                                                          std::optional<QString> sourceAppVersion,
                                                          std::optional<QString> sourceTelemetryEnvironment) {
    Json props = Json::object();
    props["session_id"] = sessionId;
    props["metric_scope"] = kMetricScope;
    props["event_role"] = "denominator";
    // The session id alone is the key, which allows one queued start per session; an empty one is
    // refused by enqueue().
    co_return co_await enqueue(sessionId, u"windows_session_start_direct_v1"_s, timeMs, std::move(props),
                               sourceAppVersion, sourceTelemetryEnvironment);
}

QCoro::Task<bool> AnalyticsDiagnostics::trackMarkerDrop(qint64 droppedCrashMarkers, qint64 droppedSessionMarkers,
                                                        std::optional<qint64> newestDroppedMs,
                                                        std::optional<qint64> oldestDroppedMs) {
    const qint64 time = Clock::instance().now().toMSecsSinceEpoch();
    // The order differs from the parameter list: sessions before crashes, oldest before newest.
    // Two sessions, three crashes, oldest 100 and no newest give "2|3|100|0". The report time is
    // left out, so repeating the same counts and bounds gives the same key.
    const QString key = QString::number(droppedSessionMarkers) + u'|' + QString::number(droppedCrashMarkers) + u'|' +
                        QString::number(oldestDroppedMs.value_or(0)) + u'|' +
                        QString::number(newestDroppedMs.value_or(0));
    Json props = Json::object();
    props["dropped_session_markers"] = droppedSessionMarkers;
    props["dropped_crash_markers"] = droppedCrashMarkers;
    // An unknown bound is omitted here, although the key holds 0 for it.
    if (oldestDroppedMs) props["oldest_dropped_ms"] = *oldestDroppedMs;
    if (newestDroppedMs) props["newest_dropped_ms"] = *newestDroppedMs;
    props["reason"] = "retention_cap";
    props["metric_scope"] = kMetricScope;
    props["event_role"] = "diagnostic_only";
    co_return co_await enqueue(key, u"windows_marker_drop_direct_v1"_s, time, std::move(props), std::nullopt,
                               std::nullopt);
}
