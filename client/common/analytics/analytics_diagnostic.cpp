#include "common/analytics/analytics.h"

#include "common/analytics/analytics_queue_store.h"
#include "common/analytics/telemetry_environment.h"
#include "common/antiblock/crypto.h"
#include "common/clock.h"

using namespace Qt::StringLiterals;

namespace {

constexpr std::size_t kGeneralCap = 500;
const char *const kMetricScope = "windows_direct_crash_rate";

// "1.4.2+37" is reported as "1.4.2"; a leading "+" is not a build suffix.
QString canonicalWindowsDiagnosticVersion(const QString &version) {
    const qsizetype plus = version.indexOf(u'+');
    return plus > 0 ? version.left(plus) : version;
}

QString textOf(const Json &event, const char *key) {
    const auto it = event.find(key);
    return it != event.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

}  // namespace

QCoro::Task<bool> Analytics::_enqueueWindowsDiagnostic(QString dedupKey, QString eventType, qint64 timeMs, Json props,
                                                       std::optional<QString> sourceAppVersion,
                                                       std::optional<QString> sourceEnvironment) {
    BusyGuard busy(*this);
    try {
        if (!_loaded || !_enabled) co_return false;
        const QString deviceId = co_await resolveDeviceId();
        if (dedupKey.isEmpty()) co_return false;
        const QString insertId =
            deviceId.isEmpty() ? QString() : windowsDiagnosticEventIdFor(eventType, deviceId, dedupKey);

        const QString source = sourceAppVersion ? sourceAppVersion->trimmed() : QString();
        const QString version = source.isEmpty() ? _appVersion.trimmed() : source;
        const QString canonical = canonicalWindowsDiagnosticVersion(version);
        const QString environment =
            sourceEnvironment ? normalizeTelemetryEnvironment(*sourceEnvironment) : _environment;

        const bool queued = std::any_of(_general.begin(), _general.end(), [&](const QueuedEvent &q) {
            return textOf(q.event, "event_type") == eventType && textOf(q.event, "_windows_diagnostic_key") == dedupKey;
        });
        if (!queued) {
            Json properties = Json::object();
            properties["build_code"] = _buildCode;
            if (canonical != version) properties["source_app_version"] = version;
            properties["occurred_at_ms"] = timeMs;
            properties["delivery_source"] = "client_direct";
            properties["identity_scope"] = "stable_install_id";
            properties["schema_version"] = 1;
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
            _general.push_back({_nextSeq++, std::move(ev)});
            if (_general.size() > kGeneralCap) _general.erase(_general.begin(), _general.end() - kGeneralCap);
        }
        const bool written = co_await _persistQueueChecked();
        if (written) startFlush();
        co_return written;
    } catch (const std::exception &e) {
        log(u"[AMP-CRASH] enqueue failed: "_s + QString::fromUtf8(e.what()));
        co_return false;
    }
}

QCoro::Task<bool> Analytics::trackWindowsCrashDirect(bool fatal, QString crashKind, QString errorType, qint64 timeMs,
                                                     QString reason, QString sessionId, std::optional<QString> stack,
                                                     CrashDetails details) {
    const QString type = sanitizeCrashText(errorType, 128);
    const QString why = sanitizeCrashText(reason, 512);
    const QString trace = sanitizeCrashText(stack.value_or(QString()), 1024);
    const QString signature = GatewayCrypto::sha256Hex((crashKind + u'|' + type + u'|' + trace).toUtf8());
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
    if (details.properties.is_object())
        for (auto it = details.properties.begin(); it != details.properties.end(); ++it) props[it.key()] = it.value();

    const QString name = fatal ? u"windows_crash_direct_v1"_s : u"windows_lumen_error_direct_v1"_s;
    co_return co_await _enqueueWindowsDiagnostic(key, name, timeMs, std::move(props), details.sourceAppVersion,
                                                 details.sourceTelemetryEnvironment);
}

QCoro::Task<bool> Analytics::trackWindowsSessionStartDirect(qint64 timeMs, QString sessionId,
                                                            std::optional<QString> sourceAppVersion,
                                                            std::optional<QString> sourceTelemetryEnvironment) {
    Json props = Json::object();
    props["session_id"] = sessionId;
    props["metric_scope"] = kMetricScope;
    props["event_role"] = "denominator";
    co_return co_await _enqueueWindowsDiagnostic(sessionId, u"windows_session_start_direct_v1"_s, timeMs,
                                                 std::move(props), sourceAppVersion, sourceTelemetryEnvironment);
}

QCoro::Task<bool> Analytics::trackWindowsMarkerDropDirect(qint64 droppedCrashMarkers, qint64 droppedSessionMarkers,
                                                          std::optional<qint64> newestDroppedMs,
                                                          std::optional<qint64> oldestDroppedMs) {
    const qint64 time = Clock::instance().now().toMSecsSinceEpoch();
    const QString key = QString::number(droppedSessionMarkers) + u'|' + QString::number(droppedCrashMarkers) + u'|' +
                        QString::number(oldestDroppedMs.value_or(0)) + u'|' +
                        QString::number(newestDroppedMs.value_or(0));
    Json props = Json::object();
    props["dropped_session_markers"] = droppedSessionMarkers;
    props["dropped_crash_markers"] = droppedCrashMarkers;
    if (oldestDroppedMs) props["oldest_dropped_ms"] = *oldestDroppedMs;
    if (newestDroppedMs) props["newest_dropped_ms"] = *newestDroppedMs;
    props["reason"] = "retention_cap";
    props["metric_scope"] = kMetricScope;
    props["event_role"] = "diagnostic_only";
    co_return co_await _enqueueWindowsDiagnostic(key, u"windows_marker_drop_direct_v1"_s, time, std::move(props),
                                                 std::nullopt, std::nullopt);
}
