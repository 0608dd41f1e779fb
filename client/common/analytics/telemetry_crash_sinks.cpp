/*
 * Forwards crash reports to the analytics client and the report outbox, and wires up the
 * process-wide reporters that use them. Each sink method starts the matching call, awaits it and
 * hands back its result unchanged, so success or failure is decided by the callee. Both reporters
 * share one sink object, built on first use, and the crash reporter also holds a pointer to the
 * marker reporter.
 */
#include "common/analytics/telemetry_crash_sinks.h"

#include "common/analytics/analytics.h"
#include "common/analytics/client_report_outbox.h"
#include "common/analytics/crash_reporter.h"
#include "common/analytics/native_crash_marker_reporter.h"
#include "common/app_path.h"
#include "platform/preferences_store.h"

QCoro::Task<bool> TelemetryCrashSinks::trackCrash(CrashEvent e) {
    // These three fields are moved out of the event here; the call below reads only the others.
    Analytics::CrashDetails details{std::move(e.properties), std::move(e.sourceAppVersion),
                                    std::move(e.sourceTelemetryEnvironment)};
    QCoro::Task<bool> tracking = _analytics.trackWindowsCrashDirect(e.fatal, e.crashKind, e.errorType, e.timeMs,
                                                                    e.reason, e.sessionId, e.stack, std::move(details));
    co_return co_await std::move(tracking);
}

QCoro::Task<bool> TelemetryCrashSinks::trackSessionStart(qint64 timeMs, QString sessionId,
                                                         std::optional<QString> appVersion,
                                                         std::optional<QString> telemetryEnvironment) {
    QCoro::Task<bool> tracking = _analytics.trackWindowsSessionStartDirect(
        timeMs, std::move(sessionId), std::move(appVersion), std::move(telemetryEnvironment));
    co_return co_await std::move(tracking);
}

QCoro::Task<bool> TelemetryCrashSinks::trackMarkerDrop(qint64 droppedCrashes, qint64 droppedSessions,
                                                       std::optional<qint64> newestMs, std::optional<qint64> oldestMs) {
    QCoro::Task<bool> tracking =
        _analytics.trackWindowsMarkerDropDirect(droppedCrashes, droppedSessions, newestMs, oldestMs);
    co_return co_await std::move(tracking);
}

// Goes to the outbox and not to analytics, and has no success value for the caller to act on.
QCoro::Task<> TelemetryCrashSinks::recordCrash(QString kind, QString name, qint64 occurredAtMs,
                                               std::optional<QString> reason, std::optional<QString> stack) {
    QCoro::Task<> recording =
        _outbox.recordCrash(std::move(kind), std::move(name), occurredAtMs, std::move(reason), std::move(stack));
    co_await std::move(recording);
}

namespace {

std::shared_ptr<CrashSinks> processSinks() {
    // Built once and shared, so both reporters below send through the same analytics client and
    // outbox.
    static const auto sinks = std::make_shared<TelemetryCrashSinks>(Analytics::instance(), clientReportOutbox());
    return sinks;
}

}  // namespace

NativeCrashMarkerReporter &NativeCrashMarkerReporter::instance() {
    static NativeCrashMarkerReporter reporter(
        {processSinks(), std::make_shared<PreferencesStore>(AppPath::instance().sharedPreferencesPath()),
         crashDirectoryPath, QCoreApplication::applicationPid()});
    return reporter;
}

CrashReporter &CrashReporter::instance() {
    // The marker reporter is constructed inside this initialiser, so it exists before the crash
    // reporter that points to it. Its constructor must not ask for CrashReporter::instance(),
    // which would re-enter this unfinished initialisation.
    static CrashReporter reporter({processSinks(), &NativeCrashMarkerReporter::instance()});
    return reporter;
}
