/*
 * Connects the boot's abstract roles to the running program, mostly by forwarding to the
 * process-wide analytics, gateway and crash objects or to the references given at construction.
 * The asynchronous methods await the forwarded task to its end, so a caller such as the periodic
 * duties knows when a pass is over. They catch nothing, which leaves exceptions to that caller.
 * The records and services keep no progress of their own, and the referenced objects must outlive
 * the roles.
 */
#include "application/program_boot_roles.h"

#include "application/boot/chat_warm_up_schedule.h"

#include "manager/shell/desktop_shell.h"
#include "common/analytics/analytics.h"
#include "common/analytics/client_report_outbox.h"
#include "common/analytics/crash_reporter.h"
#include "common/analytics/native_crash_marker_reporter.h"
#include "common/antiblock/endpoint_pool.h"
#include "common/antiblock/gateway_client.h"
#include "common/antiblock/gateway_request_path.h"
#include "common/antiblock/gateway_service.h"
#include "common/app_path.h"
#include "common/desktop/system_operations.h"
#include "common/task/worker.h"
#include "common/desktop/window.h"
#include "controller/profile_controller_ext.h"
#include "l10n/intl/intl_lookup.h"
#include "manager/heartbeat/heartbeat.h"
#include "widgets/status_manager.h"
#include "platform/preferences_store.h"
#include "platform/desktop/quick_window_service.h"
#include "views/support_chat/chat_warm_up_process.h"
#include "views/support_chat/support_chat_address.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

void ProgramBootScreen::showWindow() { _window.show(); }

void ProgramBootScreen::afterNextFrame(std::function<void()> fn) { _windowService.afterNextFrame(std::move(fn)); }

void ProgramBootScreen::notify(const QString &text) {
    // Without a status manager the notice is dropped, not kept for later.
    if (_shell.status()) _shell.status()->message(text, std::nullopt);
}

QString ProgramBootScreen::localeName() const { return l10n::currentLocaleName(); }

QCoro::Task<> ProgramBootRecords::trackFirstOpen() {
    QCoro::Task<> tracking = Analytics::instance().trackFirstOpen();
    co_await std::move(tracking);
}

QCoro::Task<> ProgramBootRecords::trackNewInstall() {
    QCoro::Task<> tracking = Analytics::instance().trackWindowsNewInstallDirect();
    co_await std::move(tracking);
}

QCoro::Task<> ProgramBootRecords::trackDailyActive() {
    QCoro::Task<> tracking = Analytics::instance().trackDailyActive();
    co_await std::move(tracking);
}

QCoro::Task<> ProgramBootRecords::reportCrashMarkers() {
    QCoro::Task<> reporting = NativeCrashMarkerReporter::instance().reportPending(std::chrono::seconds(8), 40);
    co_await std::move(reporting);
}

Result<QString> ProgramBootRecords::readAppVersion() {
    const QString v = QCoreApplication::applicationVersion();
    // An empty version becomes an error result, so callers never receive an empty string as a
    // success.
    if (v.isEmpty()) return Result<QString>::error(u"the program has no version"_s);
    return Result<QString>::success(v);
}

void ProgramBootRecords::installCrashHandlers() { CrashReporter::instance().installHandlers(); }

void ProgramBootRecords::setUnreachableHook(std::function<void(const GwError &)> hook) {
    // Assigning replaces the hook set before, and an empty function removes it.
    EndpointPool::unreachableHook() = std::move(hook);
}

QCoro::Task<> ProgramBootRecords::recordGatewayFailure(GwError error) {
    // The error is taken by value and moved on, so the caller's object need not live until the
    // recording ends.
    QCoro::Task<> recording = _reports.recordGatewayFailure(std::move(error));
    co_await std::move(recording);
}

QCoro::Task<> ProgramBootRecords::flushClientReports() {
    // Sends from the same outbox that `recordGatewayFailure` writes to, so failures recorded
    // between two passes are there for the next flush.
    QCoro::Task<> flushing = _reports.flushAll();
    co_await std::move(flushing);
}

void ProgramBootServices::setGatewayHooks(std::function<void()> revoked,
                                          std::function<void(const RegionAccessDecision &)> regionUnavailable) {
    // Both hooks are replaced together; a call that passes an empty function for one of them
    // clears that one.
    gateway().requests().deviceRevokedHook = std::move(revoked);
    gateway().requests().regionUnavailableHook = std::move(regionUnavailable);
}

void ProgramBootServices::startHeartbeat() { _heartbeat.heartbeatTask(true); }

void ProgramBootServices::cancelHeartbeat() { _heartbeat.cancel(); }

void ProgramBootServices::initLink() { _shell.initLink(); }

QCoro::Task<> ProgramBootServices::updateLocalIp() {
    QCoro::Task<> updating = _shell.system().updateLocalIp();
    co_await std::move(updating);
}

QCoro::Task<> ProgramBootServices::autoUpdateProfiles() {
    // The settings are read on a worker, so the file access does not hold up the calling thread.
    // The store is built inside the lambda from its path, so no store object is shared between
    // threads.
    auto reading = pelko::task::runInWorker([] {
        return ProfilesControllerExt::autoUpdateSettingsFrom(
            PreferencesStore(AppPath::instance().sharedPreferencesPath()));
    });
    const ProfilesControllerExt::AutoUpdateSettings settings = co_await std::move(reading);
    // Starts only after the settings have arrived; if reading them throws, no profile is updated
    // and the exception reaches the awaiting caller.
    QCoro::Task<> updating = ProfilesControllerExt::autoUpdateProfiles(_controller, settings);
    co_await std::move(updating);
}

QCoro::Task<> ProgramBootServices::warmChatCache() {
    // Without a web view runtime the warm-up gives false: the day's attempt
    // is kept, the success stamp is not.
    const auto warmUp = []() -> QCoro::Task<bool> { return warmUpChatCacheApart(configuredSupportChatUrl()); };
    // The schedule is a local of this coroutine, so it lives in the coroutine's frame until the
    // awaited run has ended. The warm-up lambda captures nothing, so its own coroutine depends on
    // no closure object staying alive.
    ChatWarmUpSchedule schedule(gatewayParts().prefs, warmUp);
    auto run = schedule.run();
    co_await std::move(run);
}
