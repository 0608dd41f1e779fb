// The selection changes of ProxiesControllerExt: each runs as one task of the
// selection queue under the selection context captured when it was asked
// for, and every engine step re-checks that context first.

#include "common/caught.h"
#include "common/common_print.h"
#include "common/debouncer.h"
#include "common/detached_task.h"
#include "controller/app_controller.h"
#include "controller/controller_shared.h"
#include "controller/proxies_controller_ext.h"
#include "controller/setup_controller_ext.h"
#include "core/core_controller.h"
#include "manager/start/proxy_commit.h"
#include "providers/state_container.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace ProxiesControllerExt {

namespace {

using Context = std::function<bool()>;

// Given in place of the engine's answer when a switch is refused before it is sent. It is not
// empty, so it cannot pass for an answer without a message.
const QString kNoLongerEligible = u"scheduler: selection no longer eligible"_s;

void log(const QString &line, LogLevel level = LogLevel::info) { CommonPrint::instance().log(line, level); }

// Eligibility is judged when the step runs, not when the change was asked for: a node excluded
// while the task waited in the queue is refused here and the engine is never called.
QCoro::Task<QString> switchIfEligible(AppController &c, Context ctx, QString group, QString node) {
    if (!ctx() || c.isHardExcluded(node)) co_return kNoLongerEligible;
    QCoro::Task<QString> switching = c.core().changeProxy(ChangeProxyParams{group, node});
    co_return co_await std::move(switching);
}

// The context is tested on both sides of the wait: before it to spare the engine call, after it
// because the context may have ended meanwhile. An empty string stands for an ended context as
// well as for a missing answer, so the receiver cannot tell the two apart.
QCoro::Task<QString> readGlobalIfCurrent(AppController &c, Context ctx) {
    if (!ctx()) co_return QString();
    QCoro::Task<std::optional<QString>> reading = c.core().readSelectedProxy(kGlobalGroupName);
    const std::optional<QString> read = co_await std::move(reading);
    if (!ctx()) co_return QString();
    co_return read.value_or(QString());
}

// Mode, groups and remembered choices are copied once at the start, so the whole sync decides on
// one picture even if the cells change while the engine is answering. The context and the
// exclusions, in contrast, are asked again at each step.
QCoro::Task<GlobalSyncResult> syncGlobalTask(AppController &c, Context ctx) {
    // The result for a sync whose context has ended: not confirmed, and with no target that a
    // caller could act on.
    const GlobalSyncResult abandoned{GlobalSyncStatus::failedNotConfirmed, {}, {}};
    if (!ctx()) co_return abandoned;
    GlobalSyncSteps steps;
    steps.mode = c.ref().config.patchClashConfigProvider.value().mode;
    steps.groups = *c.ref().app.groupsProvider.value();
    steps.selectedMap = c.selectedMap();
    steps.log = [](const QString &line, LogLevel level) { log(line, level); };
    steps.switchTo = [&c, ctx](QString group, QString node) { return switchIfEligible(c, ctx, group, node); };
    // Asked again at this point because time has passed since the switch was sent; a choice
    // confirmed too late must not be written into the profile.
    steps.onConfirmed = [&c, ctx](const QString &group, const QString &node) {
        if (ctx() && !c.isHardExcluded(node)) updateCurrentSelectedMap(c, group, node);
    };
    steps.readGlobal = [&c, ctx] { return readGlobalIfCurrent(c, ctx); };
    QCoro::Task<GlobalSyncResult> syncing = ensureGlobalSelection(std::move(steps));
    GlobalSyncResult result = co_await std::move(syncing);
    // The last wait may have outlived the context or seen the target become excluded. Such a
    // result is reported as abandoned even if the engine did switch. An empty target names no
    // node, so it is not looked up among the exclusions.
    if (!ctx() || (!result.target.isEmpty() && c.isHardExcluded(result.target))) co_return abandoned;
    co_return result;
}

QCoro::Task<std::optional<QString>> readSelected(AppController &c, QString group) {
    QCoro::Task<std::optional<QString>> reading = c.core().readSelectedProxy(group);
    co_return co_await std::move(reading);
}

QCoro::Task<QString> changeInEngine(AppController &c, QString group, QString node) {
    QCoro::Task<QString> switching = c.core().changeProxy(ChangeProxyParams{group, node});
    co_return co_await std::move(switching);
}

// Runs only after a confirmed commit. Both ways of dealing with open connections are handed over
// together with the user's setting, read at this moment, and the caller's wish to keep them; the
// helper chooses between them.
void dropConnections(AppController &c, bool keep) {
    CoreController &core = c.core();
    finalizeProxySwitchConnections([&core] { core.closeConnections(); },
                                   c.ref().config.appSettingProvider.value().closeConnections, keep,
                                   [&core] { core.resetConnections(); });
}

// Shared by changeProxy, which has the choice remembered, and changeProxyCoreOnly, which does not.
// The steps carry the rules: isEligible joins context and exclusion in one test, readBack asks the
// engine what it really holds, and onCommitted is the only place where the profile may be written.
QCoro::Task<bool> commitOneGroup(AppController &c, Context ctx, QString group, QString node, bool remember) {
    ProxySelectionCommitSteps steps;
    steps.proposed = node;
    steps.isEligible = [&c, ctx](const QString &n) { return ctx() && !c.isHardExcluded(n); };
    steps.apply = [&c, group, node] { return changeInEngine(c, group, node); };
    steps.readBack = [&c, group] { return readSelected(c, group); };
    steps.onCommitted = [&c, group, node, remember] {
        if (remember) updateCurrentSelectedMap(c, group, node);
    };
    QCoro::Task<bool> committing = commitProxySelection(std::move(steps));
    co_return co_await std::move(committing);
}

// Connections are dropped and the IP check is requested only after the commit, so an unconfirmed
// change leaves the running connections alone.
QCoro::Task<bool> changeProxyTask(AppController &c, Context ctx, QString group, QString node) {
    QCoro::Task<bool> committing = commitOneGroup(c, ctx, group, node, true);
    if (!co_await std::move(committing)) {
        log(u"changeProxy: selection unconfirmed; retained previous selection"_s, LogLevel::warning);
        co_return false;
    }
    dropConnections(c, false);
    SetupControllerExt::addCheckIp(c);
    co_return true;
}

// Both groups are planned before the engine is touched. If GLOBAL could not follow the node, the
// task ends here with nothing to undo.
QCoro::Task<bool> changeProxyUnifiedTask(AppController &c, Context ctx, QString group, QString node,
                                         bool keepConnections) {
    if (!ctx()) co_return false;
    const GlobalSyncPlan plan =
        planGlobalSelection(node, *c.ref().app.groupsProvider.value(),
                            c.ref().config.patchClashConfigProvider.value().mode, c.selectedMap());
    // The two accepted outcomes are those where GLOBAL has a valid target, whether it still has to
    // move or is there already.
    if (plan.status != GlobalSyncStatus::synced && plan.status != GlobalSyncStatus::alreadyInSync) co_return false;

    ProxyGroupsCommitSteps steps;
    steps.selections = {{group, node}};
    // For group G with node A and planned target T the list is (G, A), (GLOBAL, T). When the user
    // changes GLOBAL itself, a second entry would set the same group twice, so the list stays at
    // the one pair he chose.
    if (group != kGlobalGroupName) steps.selections.push_back({kGlobalGroupName, plan.target});
    steps.allows = [&c](const QString &n) { return !c.isHardExcluded(n); };
    steps.isCurrent = ctx;
    steps.readSelected = [&c](QString g) { return readSelected(c, g); };
    steps.switchTo = [&c](QString g, QString n) { return changeInEngine(c, g, n); };
    // The profile is fetched now, not before the waits, so that edits made meanwhile are kept. All
    // pairs go into one copy and a single put, so the stored map never holds the new group without
    // its GLOBAL.
    steps.onCommitted = [&c](const GroupSelections &committed) {
        const auto profile = c.currentProfile();
        if (!profile) return;
        Profile next = *profile;
        for (const auto &[g, n] : committed) next.selectedMap = next.selectedMap.with(g, n);
        c.ref().profiles.put(next);
    };
    QCoro::Task<ProxyGroupCommit> committing = commitProxyGroups(std::move(steps));
    const ProxyGroupCommit outcome = co_await std::move(committing);
    if (outcome == ProxyGroupCommit::committed) {
        dropConnections(c, keepConnections);
        SetupControllerExt::addCheckIp(c);
        co_return true;
    }
    log(u"changeProxyUnified: "_s + pelko::enumName(outcome) + u"; selection not committed"_s, LogLevel::warning);
    // After an attempt that did not commit, the cell may no longer match the engine, so the groups
    // are read again.
    updateGroupsDebounce(c);
    co_return false;
}

// The choices are sent one after another in order of group name, each waiting for its turn in the
// selection queue. An unconfirmed one does not stop the rest, and the groups are refreshed once at
// the end instead of after each. The map is the coroutine's own copy, so choices made during the
// waits cannot disturb the loop.
QCoro::Task<> changePendingThenRefresh(AppController &c, QMap<QString, QString> choices) {
    for (auto it = choices.cbegin(); it != choices.cend(); ++it) {
        QCoro::Task<bool> changing = changeProxy(c, it.key(), it.value());
        co_await std::move(changing);
    }
    updateGroupsDebounce(c);
}

// This runs detached, with no caller to receive an exception. It is caught and logged here so that
// the refresh follows in any case and the lists show what the engine holds.
QCoro::Task<> changeUnifiedThenRefresh(AppController &c, QString group, QString node) {
    try {
        QCoro::Task<bool> changing = changeProxyUnified(c, group, node);
        co_await std::move(changing);
    } catch (...) {
        log(u"changeProxyUnified(\""_s + group + u"\" → \""_s + node + u"\") failed: "_s +
                exceptionMessage(std::current_exception()) + u'\n',
            LogLevel::warning);
    }
    updateGroupsDebounce(c);
}

}  // namespace

// The context is captured before queueing, so it also covers the time spent waiting behind other
// changes; captured inside the task it would miss whatever happened before its turn.
QCoro::Task<GlobalSyncResult> syncGlobalSelection(AppController &c) {
    Context ctx = c.captureSelectionContext();
    QCoro::Task<GlobalSyncResult> queued =
        c.shared().selectionQueue.run<GlobalSyncResult>([&c, ctx] { return syncGlobalTask(c, ctx); });
    co_return co_await std::move(queued);
}

// Two syncs at most, and the second result is returned whatever it is. The re-read between them is
// not a task of the selection queue, so other selection changes can run while it retries, and the
// second sync captures a new context.
QCoro::Task<GlobalSyncResult> syncGlobalSelectionEnsured(AppController &c) {
    QCoro::Task<GlobalSyncResult> first = syncGlobalSelection(c);
    const GlobalSyncResult result = co_await std::move(first);
    if (!isRetryableSkip(result.status)) co_return result;
    QCoro::Task<> reading = updateGroups(c);
    co_await std::move(reading);
    QCoro::Task<GlobalSyncResult> second = syncGlobalSelection(c);
    co_return co_await std::move(second);
}

// The task may start long after this call, so the closure holds its own copies of context, group
// and node; only the controller is held by reference and must outlive the queue.
QCoro::Task<bool> changeProxy(AppController &c, QString group, QString node) {
    Context ctx = c.captureSelectionContext();
    QCoro::Task<bool> queued =
        c.shared().selectionQueue.run<bool>([&c, ctx, group, node] { return changeProxyTask(c, ctx, group, node); });
    co_return co_await std::move(queued);
}

// The caller's own condition is handed into the captured context, so it is asked at the same
// points as the rest of it. With keepConnections set, that wish reaches dropConnections after the
// commit.
QCoro::Task<bool> changeProxyUnified(AppController &c, QString group, QString node, std::function<bool()> isCurrent,
                                     bool keepConnections) {
    Context ctx = c.captureSelectionContext(std::move(isCurrent));
    QCoro::Task<bool> queued = c.shared().selectionQueue.run<bool>([&c, ctx, group, node, keepConnections] {
        return changeProxyUnifiedTask(c, ctx, group, node, keepConnections);
    });
    co_return co_await std::move(queued);
}

// Goes straight to commitOneGroup, so beyond leaving the profile alone it neither drops
// connections nor requests an IP check.
QCoro::Task<bool> changeProxyCoreOnly(AppController &c, QString group, QString node, std::function<bool()> isCurrent) {
    Context ctx = c.captureSelectionContext(std::move(isCurrent));
    QCoro::Task<bool> queued = c.shared().selectionQueue.run<bool>(
        [&c, ctx, group, node] { return commitOneGroup(c, ctx, group, node, false); });
    co_return co_await std::move(queued);
}

// Choices gather in the shared map, where a later one for the same group replaces the earlier:
// A→n1, B→n2, A→n3 sends A→n3 and B→n2. The map is emptied when the delay has run out, not at the
// call, so choices made after that begin a new batch.
void changeProxyDebounce(AppController &c, QString group, QString node) {
    c.shared().pendingProxyChoices.insert(group, node);
    c.debouncer().call(FunctionTag::changeProxy, c.guarded([&c] {
        runDetached(changePendingThenRefresh(c, std::exchange(c.shared().pendingProxyChoices, {})));
    }));
}

void changeProxyUnifiedDebounce(AppController &c, QString group, QString node) {
    // The unified change supersedes plain choices still waiting.
    c.shared().pendingProxyChoices.clear();
    // The pair travels in the closure instead of the shared map, so only the latest unified change
    // is sent, not one for each group touched.
    c.debouncer().call(FunctionTag::changeProxy,
                       c.guarded([&c, group, node] { runDetached(changeUnifiedThenRefresh(c, group, node)); }));
}

}  // namespace ProxiesControllerExt
