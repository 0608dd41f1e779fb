/*
 * Decides which node GLOBAL should be on and brings the engine there. planGlobalSelection is a
 * pure decision over a snapshot of the groups: it yields a skip, alreadyInSync or synced, where
 * synced at that point means a switch is still to be made. ensureGlobalSelection carries the plan
 * out and trusts only what the engine reads back, so the profile is written through onConfirmed
 * after a matching read and on no other path.
 */
#include "manager/start/global_selection.h"

using namespace Qt::StringLiterals;

namespace {

QString quoted(const QString &text) { return u'"' + text + u'"'; }

const Group *findGroup(const QList<Group> &groups, const QString &name) {
    for (const Group &g : groups)
        if (g.name == name) return &g;
    return nullptr;
}

bool hasMember(const Group &group, const QString &name) {
    for (const Proxy &p : group.all)
        if (p.name == name) return true;
    return false;
}

GlobalSyncPlan skip(GlobalSyncStatus status, QString target = {}) { return {status, std::move(target), false}; }

}  // namespace

QString GlobalSyncResult::toString() const {
    QString out = u"GlobalSyncResult("_s + pelko::enumName(status) + u", target="_s + quoted(target);
    if (!error.isEmpty()) out += u", error="_s + quoted(error);
    return out + u')';
}

// Each of these depends on the group list, which may fill up later. skippedNotGlobalMode is left
// out because reading the groups again can't change the mode.
bool isRetryableSkip(GlobalSyncStatus status) {
    return status == GlobalSyncStatus::skippedGroupsNotReady || status == GlobalSyncStatus::skippedNoGlobalGroup ||
           status == GlobalSyncStatus::skippedNoPrimaryTarget || status == GlobalSyncStatus::skippedTargetMissing;
}

const Group *primarySelectorGroup(const QList<Group> &groups) {
    // GLOBAL may be a Selector itself, so it is excluded by name; otherwise it could be picked as
    // the source of its own target.
    for (const Group &g : groups)
        if (g.type == GroupType::Selector && g.name != kGlobalGroupName) return &g;
    return nullptr;
}

QString primaryTargetOf(const Group &group, const QMap<QString, QString> &selectedMap) {
    // A stored name may no longer be in the group. With "HK" stored and only "JP" and "US" as
    // members, the result is the group's current node.
    const QString stored = selectedMap.value(group.name).trimmed();
    if (!stored.isEmpty() && hasMember(group, stored)) return stored;
    return group.now.value_or(QString()).trimmed();
}

GlobalSyncPlan planGlobalSelection(const std::optional<QString> &explicitTarget, const QList<Group> &groups, Mode mode,
                                   const QMap<QString, QString> &selectedMap) {
    // The order of the checks picks the status reported: a wrong mode wins over an empty group
    // list, and that over a missing GLOBAL.
    if (!explicitTarget && mode != Mode::global) return skip(GlobalSyncStatus::skippedNotGlobalMode);
    if (groups.isEmpty()) return skip(GlobalSyncStatus::skippedGroupsNotReady);
    const Group *global = findGroup(groups, kGlobalGroupName);
    if (!global) return skip(GlobalSyncStatus::skippedNoGlobalGroup);
    QString target;
    if (explicitTarget) {
        target = explicitTarget->trimmed();
    } else {
        const Group *primary = primarySelectorGroup(groups);
        if (!primary) return skip(GlobalSyncStatus::skippedNoPrimaryTarget);
        target = primaryTargetOf(*primary, selectedMap);
    }
    // Catches a blank explicit target as well as a primary group without a selection, and keeps
    // GLOBAL from being pointed at itself.
    if (target.isEmpty() || target == kGlobalGroupName) return skip(GlobalSyncStatus::skippedNoPrimaryTarget);
    // The target goes along with this skip, so the result can name the node that GLOBAL lacks.
    if (!hasMember(*global, target)) return skip(GlobalSyncStatus::skippedTargetMissing, target);
    if (global->now.value_or(QString()) == target) {
        const auto stored = selectedMap.constFind(kGlobalGroupName);
        // The engine can be right while the profile is not: with GLOBAL on "HK" and "JP" or
        // nothing stored, no switch is needed but backfill is true.
        const bool backfill = stored == selectedMap.constEnd() || *stored != target;
        return {GlobalSyncStatus::alreadyInSync, target, backfill};
    }
    return {GlobalSyncStatus::synced, target, false};
}

// The steps are taken by value, so the callbacks and the group snapshot live in the coroutine
// across every await.
QCoro::Task<GlobalSyncResult> ensureGlobalSelection(GlobalSyncSteps steps) {
    const GlobalSyncPlan plan = planGlobalSelection(std::nullopt, steps.groups, steps.mode, steps.selectedMap);
    const QString &target = plan.target;
    if (plan.status == GlobalSyncStatus::alreadyInSync) {
        // The plan rests on the snapshot in steps.groups, which may be out of date, so even a
        // group that looks in sync is read from the engine before the profile is touched.
        QCoro::Task<QString> reading = steps.readGlobal();
        const QString read = (co_await std::move(reading)).trimmed();
        if (read != target) co_return GlobalSyncResult{GlobalSyncStatus::failedNotConfirmed, target, {}};
        if (plan.backfill) {
            steps.onConfirmed(kGlobalGroupName, target);
            steps.log(u"globalSync: core already on "_s + quoted(target) + u", selectedMap backfilled"_s,
                      LogLevel::info);
        }
        co_return GlobalSyncResult{GlobalSyncStatus::alreadyInSync, target, {}};
    }
    if (plan.status != GlobalSyncStatus::synced) {
        steps.log(u"globalSync: skip ("_s + pelko::enumName(plan.status) + u')', LogLevel::info);
        co_return GlobalSyncResult{plan.status, target, {}};
    }
    QCoro::Task<QString> switching = steps.switchTo(kGlobalGroupName, target);
    // Trimmed, so an answer of blanks alone counts as accepted.
    const QString refused = (co_await std::move(switching)).trimmed();
    if (!refused.isEmpty()) {
        steps.log(u"globalSync: core rejected GLOBAL → "_s + quoted(target) + u": "_s + refused, LogLevel::info);
        co_return GlobalSyncResult{GlobalSyncStatus::failedCoreRejected, target, refused};
    }
    // An accepted switch is not yet proof; the selection is read again before it is recorded.
    QCoro::Task<QString> reading = steps.readGlobal();
    const QString read = (co_await std::move(reading)).trimmed();
    if (read == target) {
        steps.onConfirmed(kGlobalGroupName, target);
        steps.log(u"globalSync: GLOBAL → "_s + quoted(target) + u" (core confirmed)"_s, LogLevel::info);
        co_return GlobalSyncResult{GlobalSyncStatus::synced, target, {}};
    }
    steps.log(u"globalSync: NOT confirmed — GLOBAL reads back as "_s + quoted(read.isEmpty() ? u"<unknown>"_s : read) +
                  u", expected "_s + quoted(target) + u"; selectedMap left untouched"_s,
              LogLevel::info);
    // The error field carries the node that was read instead, and is empty when the engine
    // reported none.
    co_return GlobalSyncResult{GlobalSyncStatus::failedNotConfirmed, target, read};
}
