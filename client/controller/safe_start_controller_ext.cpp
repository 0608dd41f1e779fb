/*
 * Applies the current profile step by step and handles the starts the client makes by itself. The
 * apply hands its steps to runProfileApplySequence; they share one stage variable, so that a
 * failure can be reported with the step it happened in. The serial form puts whole applies on the
 * controller's apply chain. The wish to connect lives in the start gate: it is noted there, and
 * later either cancelled or turned into a start through startAutomatically.
 */
#include "controller/safe_start_controller_ext.h"

#include "common/caught.h"
#include "common/common_print.h"
#include "controller/app_controller.h"
#include "controller/controller_shared.h"
#include "controller/proxies_controller_ext.h"
#include "controller/setup_controller_ext.h"
#include "controller/start_controller_ext.h"
#include "providers/state_container.h"
#include "state/global_state.h"

using namespace Qt::StringLiterals;

namespace SafeStartControllerExt {

namespace {

void log(const QString &line, LogLevel level = LogLevel::info) { CommonPrint::instance().log(line, level); }

int groupCount(const AppController &c) { return int(c.ref().app.groupsProvider.value()->size()); }

// A second net around the apply, whose own handler covers only the step sequence. Nothing may
// escape into the chain, and since the real stage is unknown out here, setupConfig is reported.
QCoro::Task<ProfileApplyResult> checkedLink(AppController &c) {
    try {
        QCoro::Task<ProfileApplyResult> applying = applyProfileChecked(c);
        co_return co_await std::move(applying);
    } catch (...) {
        logCaught(u"applyProfileCheckedSerial"_s, LogLevel::warning);
        co_return ProfileApplyResult{false, ProfileApplyStage::setupConfig, exceptionMessage(std::current_exception()),
                                     0, std::nullopt};
    }
}

}  // namespace

// The steps hold the local stage by reference. That works because this coroutine awaits the whole
// sequence, so its frame outlives every step.
QCoro::Task<ProfileApplyResult> applyProfileChecked(AppController &c) {
    ProfileApplyStage stage = ProfileApplyStage::setupConfig;
    ViewCells &view = c.ref().view;
    view.startLoading(LoadingTag::proxies);
    std::exception_ptr failure;
    GlobalSyncResult sync;
    try {
        ProfileApplySteps steps;
        steps.applyConfig = [&c, &stage] {
            stage = ProfileApplyStage::setupConfig;
            return SetupControllerExt::_setupConfig(c);
        };
        // updateGroups does not throw when it fails, so this step ends normally even without
        // groups; the count at the end of the apply finds that case.
        steps.refreshGroups = [&c, &stage] {
            stage = ProfileApplyStage::groups;
            return ProxiesControllerExt::updateGroups(c);
        };
        // Sets no stage of its own: an error from here is reported under the stage that another
        // step set last.
        steps.refreshProviders = [&c] { return ProxiesControllerExt::updateProviders(c); };
        steps.syncGlobal = [&c, &stage] {
            stage = ProfileApplyStage::globalSync;
            return ProxiesControllerExt::syncGlobalSelectionEnsured(c);
        };
        // Placed after the sync because the pin is compared with the groups cell, which has to
        // hold the new profile's groups by then.
        steps.afterSync = [&c] { ProxiesControllerExt::reconcileLockedNode(c); };
        QCoro::Task<GlobalSyncResult> running = runProfileApplySequence(std::move(steps));
        sync = co_await std::move(running);
    } catch (...) {
        // Only kept here and dealt with below, so that the loading mark is taken off at one place
        // for success and failure alike.
        failure = std::current_exception();
    }
    view.stopLoading(LoadingTag::proxies);
    if (failure) {
        const QString error = exceptionMessage(failure);
        // No stack trace of C++ exceptions is kept; the line keeps its shape.
        log(u"[safe-start] applyProfileChecked failed at "_s + pelko::enumName(stage) + u": "_s + error + u'\n',
            LogLevel::warning);
        co_return ProfileApplyResult{false, stage, error, groupCount(c), std::nullopt};
    }
    const int groups = groupCount(c);
    // The sequence can finish without an exception and still leave no groups, as after 20 empty
    // reads. That counts as a failure at the groups stage.
    if (groups < 1)
        co_return ProfileApplyResult{false, ProfileApplyStage::groups, u"core returned no proxy group"_s, 0,
                                     std::nullopt};
    // The sync status is passed along but does not decide the outcome: with groups present the
    // apply succeeds even if GLOBAL could not be synced.
    co_return ProfileApplyResult{true, ProfileApplyStage::done, QString(), groups, sync.status};
}

QCoro::Task<ProfileApplyResult> applyProfileCheckedSerial(AppController &c) {
    QCoro::Task<ProfileApplyResult> link =
        c.shared().applyChain.run<ProfileApplyResult>([&c] { return checkedLink(c); });
    co_return co_await std::move(link);
}

void noteAutoConnectIntent(AppController &c, const QString &reason) { c.shared().startGate.noteIntent(reason); }

void cancelAutoConnectIntent(AppController &c, const QString &reason) { c.shared().startGate.cancelIntent(reason); }

bool hasPendingAutoConnect(const AppController &c) { return c.shared().startGate.hasPendingIntent(); }

// Leaving because the client is exiting keeps the intent as it is, whereas an existing connection
// or a switched-off auto-run cancels it. On the way to a start the intent is not cleared here.
QCoro::Task<> consumePendingAutoConnect(AppController &c, QString reason) {
    if (!hasPendingAutoConnect(c) || c.global().exiting) co_return;
    if (c.isStart()) {
        cancelAutoConnectIntent(c, u"already connected"_s);
        co_return;
    }
    if (!c.ref().config.appSettingProvider.value().autoRun) {
        cancelAutoConnectIntent(c, u"autoRun turned off"_s);
        co_return;
    }
    log(u"[safe-start] consuming pending auto-connect ("_s + reason + u')');
    QCoro::Task<> starting = startAutomatically(c, StartTrigger::autoRunPending);
    co_await std::move(starting);
}

// A given hook replaces the guarded start entirely. In both cases the caller learns only that the
// attempt has ended, since the outcome is dropped.
QCoro::Task<> startAutomatically(AppController &c, StartTrigger trigger) {
    if (c.options().safeStart) {
        QCoro::Task<> starting = c.options().safeStart(trigger);
        co_await std::move(starting);
        co_return;
    }
    QCoro::Task<StartOutcome> starting = safeStart(c, trigger);
    (void)co_await std::move(starting);
}

}  // namespace SafeStartControllerExt
