// The entry points of the profile apply, the live update of the engine
// settings and the outbound mode. The set-up itself is in setup_config.cpp.

#include "controller/setup_controller_ext.h"

#include "common/caught.h"
#include "common/common_print.h"
#include "common/debouncer.h"
#include "common/detached_task.h"
#include "controller/app_controller.h"
#include "controller/controller_shared.h"
#include "controller/common_controller_ext.h"
#include "controller/core_controller_ext.h"
#include "controller/proxies_controller_ext.h"
#include "core/core_controller.h"
#include "manager/start/profile_apply.h"
#include "providers/state_container.h"
#include "state/global_state.h"

#include <QTimer>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace SetupControllerExt {

namespace {

void log(const QString &line, LogLevel level = LogLevel::info) { CommonPrint::instance().log(line, level); }

QString boolText(bool v) { return v ? u"true"_s : u"false"_s; }

// Supplies the steps of an apply, while runProfileApplySequence decides when each one runs. The
// closures copy nothing of the controller's state, so a step reads the settings as they are when
// it starts. The sync result is dropped.
QCoro::Task<> runApplySequence(AppController &c) {
    ProfileApplySteps steps;
    steps.applyConfig = [&c] { return _setupConfig(c); };
    steps.refreshGroups = [&c] { return ProxiesControllerExt::updateGroups(c); };
    steps.refreshProviders = [&c] { return ProxiesControllerExt::updateProviders(c); };
    steps.syncGlobal = [&c] { return ProxiesControllerExt::syncGlobalSelection(c); };
    steps.afterSync = [&c] { ProxiesControllerExt::reconcileLockedNode(c); };
    QCoro::Task<GlobalSyncResult> running = runProfileApplySequence(std::move(steps));
    co_await std::move(running);
}

// A link of the serial chain: its error stops here, so the next link runs.
QCoro::Task<bool> forcedApplyIgnoringErrors(AppController &c) {
    try {
        QCoro::Task<> applying = applyProfile(c, true);
        co_await std::move(applying);
    } catch (...) {
        logCaught(u"applyProfileSerial"_s, LogLevel::warning);
    }
    // True either way: it marks the link as finished, not the apply as successful.
    co_return true;
}

QCoro::Task<> updateConfigBody(AppController &c) {
    const UpdateParams params = c.updateParams();
    log(u"updateConfig: tun="_s + boolText(params.tun.enable) + u", mode="_s + pelko::enumName(params.mode));
    QCoro::Task<Result<bool>> asking = CoreControllerExt::_requestAdmin(c, params.tun.enable);
    const Result<bool> admin = co_await std::move(asking);
    // An error here means a restart of the engine took over and applied the configuration, so no
    // second update is sent.
    if (admin.isError()) {
        log(u"updateConfig: authorized-restart path, config applied by restartCore"_s);
        co_return;
    }
    // The tun setting asked for may differ from the one in force: with params.tun.enable true and
    // realTunEnableProvider false, the engine is sent false. The value is read only after the
    // admin request has been answered.
    Tun tun = params.tun;
    tun.enable = c.ref().app.realTunEnableProvider.value();
    QCoro::Task<QString> updating = c.core().updateConfig(params.copyWithTun(tun));
    const QString reply = co_await std::move(updating);
    log(u"updateConfig done: \""_s + reply + u'"');
    // An empty reply is success; any text is an error message and is thrown out of the body that
    // updateConfig runs through safeRunVoid.
    if (!reply.isEmpty()) throw std::runtime_error(reply.toStdString());
}

QCoro::Task<> focusGlobalGroup(AppController &c) {
    ProxiesControllerExt::updateCurrentGroupName(c, kGlobalGroupName);
    co_return;
}

// changeMode starts this detached and nobody awaits it, so a failure is caught and logged here.
QCoro::Task<> changeModeTask(AppController &c, Mode mode) {
    try {
        QCoro::Task<GlobalSyncResult> changing = applyModeChange(c, mode);
        co_await std::move(changing);
    } catch (...) {
        log(u"changeMode("_s + pelko::enumName(mode) + u") transaction failed: "_s +
                exceptionMessage(std::current_exception()) + u'\n',
            LogLevel::warning);
    }
}

}  // namespace

// Compares the current set-up state with the one _setupConfig last recorded. With no profile, or a
// state that could not be read, the answer is false, and an unforced apply then does nothing.
QCoro::Task<bool> needSetup(AppController &c) {
    const auto id = c.ref().config.currentProfileIdProvider.value();
    if (!id) co_return false;
    auto member = c.ref().setup.setupStateProvider.watch(id);
    QCoro::Task<Result<SetupState>> reading = member->next(c.options().setupStateLimit);
    const Result<SetupState> state = co_await std::move(reading);
    if (!state) {
        log(u"needSetup: set-up state not read: "_s + state.message, LogLevel::warning);
        co_return false;
    }
    co_return SetupStateExt::needSetup(*state, c.global().lastAppliedSetupState);
}

QCoro::Task<> applyProfile(AppController &c, bool force, bool silence) {
    if (!force) {
        QCoro::Task<bool> checking = needSetup(c);
        if (!co_await std::move(checking)) co_return;
    }
    // `silence` decides only the loading tag: autoApplyProfile passes false and gets
    // LoadingTag::proxies, applyProfileDebounce passes true and gets none. loadingRun's own
    // silence argument is true in both cases.
    const std::optional<LoadingTag> tag = silence ? std::nullopt : std::optional(LoadingTag::proxies);
    QCoro::Task<bool> running = CommonControllerExt::loadingRun(
        c, [&c] { return runApplySequence(c); }, tag, /*silence=*/true);
    co_await std::move(running);
}

// Queues a forced apply on the shared chain and resumes once its link has ended. The link swallows
// errors, so the caller cannot tell a failed apply from a good one.
QCoro::Task<> applyProfileSerial(AppController &c) {
    QCoro::Task<bool> link = c.shared().applyChain.run<bool>([&c] { return forcedApplyIgnoringErrors(c); });
    co_await std::move(link);
}

// The apply is unforced, so needSetup judges the state when the debounced call runs, not when it
// was requested.
void applyProfileDebounce(AppController &c) {
    c.debouncer().call(FunctionTag::applyProfile, c.guarded([&c] { runDetached(applyProfile(c, false, true)); }));
}

void autoApplyProfile(AppController &c) {
    auto run = c.guarded([&c] { runDetached(applyProfile(c, false, false)); });
    // Without a frame hook, a zero timer puts the apply off to a later turn of the event loop,
    // after the caller has returned.
    if (c.options().afterNextFrame) c.options().afterNextFrame(std::move(run));
    else QTimer::singleShot(0, std::move(run));
}

void fullSetup(AppController &c) {
    if (!c.ref().app.initProvider.value()) return;
    if (!c.ref().app.delayDataSourceProvider.value()->isEmpty())
        c.ref().app.delayDataSourceProvider.set(makeShared<DelayMap>());
    // Forced, so it runs even when the state equals the last applied one. The reset below does not
    // wait for it to end.
    runDetached(applyProfile(c, true));
    c.ref().app.resetForFullSetup();
}

// The parameters are read when the update runs, so it sends the values current then, not those at
// the time of this call.
void updateConfigDebounce(AppController &c) {
    c.debouncer().call(FunctionTag::updateConfig, c.guarded([&c] { runDetached(updateConfig(c)); }));
}

QCoro::Task<> updateConfig(AppController &c) {
    QCoro::Task<bool> running = CommonControllerExt::safeRunVoid(c, [&c] { return updateConfigBody(c); });
    co_await std::move(running);
}

void changeMode(AppController &c, Mode mode) {
    // The mode is stored before the transaction starts, so its steps already find the new mode in
    // the configuration.
    c.ref().config.patchClashConfigProvider.update([mode](ClashConfig p) {
        p.mode = mode;
        return p;
    });
    runDetached(changeModeTask(c, mode));
}

QCoro::Task<GlobalSyncResult> applyModeChange(AppController &c, Mode mode) {
    ModeChangeSteps steps;
    steps.mode = mode;
    steps.focusGlobalGroup = [&c] { return focusGlobalGroup(c); };
    steps.syncGlobal = [&c] { return ProxiesControllerExt::syncGlobalSelectionEnsured(c); };
    steps.onSyncError = [mode](const std::exception_ptr &error) {
        log(u"applyModeChange("_s + pelko::enumName(mode) + u"): global sync failed, connections still reset: "_s +
                exceptionMessage(error) + u'\n',
            LogLevel::warning);
    };
    // The setting is read when the step runs, not when the mode change was requested.
    steps.dropConnections = [&c] {
        if (c.ref().config.appSettingProvider.value().closeConnections) c.core().closeConnections();
        else c.core().resetConnections();
    };
    steps.afterCommit = [&c] { addCheckIp(c); };
    QCoro::Task<GlobalSyncResult> running = runModeChangeTransaction(std::move(steps));
    co_return co_await std::move(running);
}

void addCheckIp(AppController &c) { c.ref().app.addCheckIpNum(); }

// Asks for a check only when there is neither a result nor a check in progress, so a call made
// while one is loading adds nothing.
void tryCheckIp(AppController &c) {
    const NetworkDetectionState state = c.ref().view.networkDetectionProvider.value();
    if (!state.ipInfo && !state.isLoading) addCheckIp(c);
}

}  // namespace SetupControllerExt
