/*
 * Runs the steps it is given one after another, each awaited to its end before the next is called.
 * The profile sequence lets an exception through, which leaves out the remaining steps. The mode
 * change turns a failed focus or sync into a result instead, because its closing steps have to run
 * either way.
 */
#include "manager/start/profile_apply.h"

#include "common/caught.h"

using namespace Qt::StringLiterals;

QString ProfileApplyResult::toString() const {
    QString out = u"ProfileApplyResult("_s + pelko::enumName(stage) + u", ok="_s + (ok ? u"true"_s : u"false"_s) +
                  u", groups="_s + QString::number(groups);
    if (globalSync) out += u", sync="_s + pelko::enumName(*globalSync);
    if (!error.isEmpty()) out += u", error=\""_s + error + u'"';
    return out + u')';
}

QCoro::Task<GlobalSyncResult> runProfileApplySequence(ProfileApplySteps steps) {
    QCoro::Task<> applying = steps.applyConfig();
    co_await std::move(applying);
    QCoro::Task<> groups = steps.refreshGroups();
    co_await std::move(groups);
    QCoro::Task<> providers = steps.refreshProviders();
    co_await std::move(providers);
    QCoro::Task<GlobalSyncResult> syncing = steps.syncGlobal();
    GlobalSyncResult result = co_await std::move(syncing);
    // Runs whatever status the sync returned, a skip or a failure included; only an exception from
    // a step prevents it.
    steps.afterSync();
    co_return result;
}

QCoro::Task<GlobalSyncResult> runModeChangeTransaction(ModeChangeSteps steps) {
    // The result for modes other than global, where nothing is focused or synced.
    GlobalSyncResult result{GlobalSyncStatus::skippedNotGlobalMode, {}, {}};
    if (steps.mode == Mode::global) {
        std::exception_ptr failure;
        try {
            QCoro::Task<> focusing = steps.focusGlobalGroup();
            co_await std::move(focusing);
            QCoro::Task<GlobalSyncResult> syncing = steps.syncGlobal();
            result = co_await std::move(syncing);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            steps.onSyncError(failure);
            result = GlobalSyncResult{GlobalSyncStatus::failedNotConfirmed, {}, exceptionMessage(failure)};
        }
    }
    // Outside the try block, so an exception from these two steps does reach the caller.
    steps.dropConnections();
    steps.afterCommit();
    co_return result;
}
