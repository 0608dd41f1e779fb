/*
 * Runs one start as a fixed chain of awaited steps and turns the first one that fails into the
 * outcome. The entry function handles the refusals and catches errors, while the chain itself
 * lives in runStages. Both share one stage reporter, which times the run and through which each
 * outcome is returned. From the moment the listeners have started, a port failure or a stale start
 * has to roll them back before it ends.
 */
#include "manager/start/safe_start_transaction.h"

#include "common/caught.h"
#include "common/clock.h"

#include <exception>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Stage reports of one run, timed from its first line.
class Stages {
public:
    explicit Stages(StartSteps &steps) : _steps(steps), _began(Clock::instance().monotonic()), _last(_began) {}

    // Sends the time since the run began, then the time since the previous report. Reports at 0,
    // 120 and 150 ms carry 0/0, 120/120 and 150/30.
    void report(StartStage stage, const QString &detail) {
        const auto now = Clock::instance().monotonic();
        StartStageEvent event{stage, detail, int((now - _began).count()), int((now - _last).count())};
        _last = now;
        _steps.onStage(event);
    }

    // Hands the outcome back so that a caller can report and return in one expression; an ending
    // that skipped it would leave the run without its done report.
    StartOutcome finish(StartOutcome outcome, const QString &detail) {
        report(StartStage::done, pelko::enumName(outcome) + u": "_s + detail);
        return outcome;
    }

private:
    StartSteps &_steps;
    std::chrono::milliseconds _began;
    std::chrono::milliseconds _last;
};

const QString kStale = u"epoch superseded"_s;

// A missing status is refused. A skipped sync is fine in rule mode, where there is no global
// selection to match, but refused in global mode, where the sync was needed.
bool syncAcceptable(const std::optional<GlobalSyncStatus> &status, Mode mode) {
    if (!status) return false;
    switch (*status) {
    case GlobalSyncStatus::synced:
    case GlobalSyncStatus::alreadyInSync:
        return true;
    case GlobalSyncStatus::skippedNotGlobalMode:
        return mode != Mode::global;
    default:
        return false;
    }
}

// Steps 5 to 17: everything an error may end as failedUnexpected.
QCoro::Task<StartOutcome> runStages(StartSteps &s, Stages &stages) {
    QCoro::Task<bool> connecting = s.ensureCoreConnected();
    if (!co_await std::move(connecting)) co_return stages.finish(StartOutcome::failedCore, u"core is not connected"_s);
    stages.report(StartStage::core, u"core connected"_s);
    // The wait above may have let a stop or an exit in, so staleness is asked again before the
    // next step begins.
    if (s.isStale()) co_return stages.finish(StartOutcome::refusedStale, kStale);

    QCoro::Task<bool> checking = s.isProfileReady();
    // Not counted as a failure: on this outcome the start gate records the intent of an automatic
    // trigger.
    if (!co_await std::move(checking))
        co_return stages.finish(StartOutcome::deferredNoProfile,
                                u"no usable profile yet; intent kept, will be consumed when it lands"_s);
    stages.report(StartStage::profile, u"profile ready"_s);
    if (s.isStale()) co_return stages.finish(StartOutcome::refusedStale, kStale);

    QCoro::Task<ProfileApplyResult> applying = s.applyCurrentProfile();
    const ProfileApplyResult r = co_await std::move(applying);
    // The stage that failed picks the outcome. Whatever is neither configuration nor groups falls
    // to global sync, described by its status if there is one, else by the error text.
    if (!r.ok) {
        switch (r.stage) {
        case ProfileApplyStage::setupConfig:
            co_return stages.finish(StartOutcome::failedSetupConfig, u"setupConfig failed: "_s + r.error);
        case ProfileApplyStage::groups:
            co_return stages.finish(
                StartOutcome::failedGroupsEmpty,
                QString(u"groups not ready (count="_s + QString::number(r.groups) + u") "_s + r.error).trimmed());
        default:
            co_return stages.finish(StartOutcome::failedGlobalSync,
                                    u"global sync failed: "_s +
                                        (r.globalSync ? pelko::enumName(*r.globalSync) : r.error));
        }
    }
    stages.report(StartStage::setupConfig, u"config applied"_s);
    // A result can be ok and still count no groups; checked before the report, so the groups stage
    // is announced only with at least one.
    if (r.groups < 1) co_return stages.finish(StartOutcome::failedGroupsEmpty, u"groups empty"_s);
    stages.report(StartStage::groups, u"groups ready ("_s + QString::number(r.groups) + u')');

    // Read once, after the profile was applied, so the check and both texts below speak of the
    // same mode.
    const Mode mode = s.currentMode();
    const QString statusName = r.globalSync ? pelko::enumName(*r.globalSync) : u"<missing>"_s;
    if (!syncAcceptable(r.globalSync, mode))
        co_return stages.finish(StartOutcome::failedGlobalSync, u"global sync "_s + statusName +
                                                                    u" is not acceptable in "_s +
                                                                    pelko::enumName(mode) + u" mode"_s);
    stages.report(StartStage::globalSync,
                  u"global sync ok ("_s + statusName + u", mode="_s + pelko::enumName(mode) + u')');
    // Last exit that needs no rollback: the listeners start right after it.
    if (s.isStale()) co_return stages.finish(StartOutcome::refusedStale, kStale);

    QCoro::Task<> listening = s.startListeners();
    co_await std::move(listening);
    stages.report(StartStage::coreListener, u"core listeners started"_s);

    if (s.systemProxyEnabled()) {
        QCoro::Task<bool> waiting = s.waitMixedPort();
        if (!co_await std::move(waiting)) {
            // A wait cut short by a stop says nothing about the port: the
            // start was superseded, not failed.
            const bool stale = s.isStale();
            // Staleness was read before this wait, so a stop that arrives during the rollback
            // cannot turn a real port failure into a superseded start.
            QCoro::Task<> rollingBack = s.rollbackListeners();
            co_await std::move(rollingBack);
            if (stale) co_return stages.finish(StartOutcome::refusedStale, kStale);
            co_return stages.finish(StartOutcome::failedMixedPort,
                                    u"mixed port is not listening; listeners rolled back, system proxy stays off"_s);
        }
        stages.report(StartStage::mixedPort, u"mixed port listening"_s);
    } else {
        stages.report(StartStage::mixedPort, u"system proxy disabled, port gate skipped"_s);
    }
    // Reached with or without the port gate, and the listeners are up in both cases, so leaving
    // here has to stop them.
    if (s.isStale()) {
        QCoro::Task<> rollingBack = s.rollbackListeners();
        co_await std::move(rollingBack);
        co_return stages.finish(StartOutcome::refusedStale, kStale);
    }

    // Comes last, so none of the earlier endings has bookkeeping to undo.
    QCoro::Task<> recording = s.handleStart();
    co_await std::move(recording);
    stages.report(StartStage::handleStart, u"handleStart done"_s);
    co_return stages.finish(StartOutcome::started, u"ready"_s);
}

}  // namespace

QCoro::Task<StartOutcome> runSafeStartTransaction(StartTrigger trigger, StartSteps &steps) {
    Stages stages(steps);
    // Reported ahead of the refusals, so a refused run also shows a begin and a done stage.
    stages.report(StartStage::begin, u"trigger="_s + startTriggerLabel(trigger));
    if (steps.isExiting()) co_return stages.finish(StartOutcome::refusedExiting, u"app is exiting"_s);
    if (steps.isRunning()) co_return stages.finish(StartOutcome::alreadyRunning, u"already running"_s);

    // Declared outside the try block so the error can be reported after the handler has ended. An
    // error thrown by that last report itself reaches the caller.
    std::exception_ptr failure;
    try {
        QCoro::Task<StartOutcome> running = runStages(steps, stages);
        co_return co_await std::move(running);
    } catch (...) {
        failure = std::current_exception();
    }
    co_return stages.finish(StartOutcome::failedUnexpected, exceptionMessage(failure));
}
