/*
 * Takes node selections to the engine and reports them as committed only after reading them back.
 * Eligibility is asked again after each await that leads towards a commit, since the user or the
 * profile may have moved on meanwhile. A single selection that fails is just reported as not
 * taken. A set of groups is a transaction: record the old nodes, switch, verify all, commit, and
 * on a failure after the first pass put back the groups that were switched.
 */
#include "manager/start/proxy_commit.h"

#include "common/caught.h"

using namespace Qt::StringLiterals;

namespace {

// Why an apply step gave up; internal, never shown.
struct CommitFailed {
    const char *reason;
};

}  // namespace

QCoro::Task<bool> commitProxySelection(ProxySelectionCommitSteps steps) {
    if (!steps.isEligible(steps.proposed)) co_return false;
    try {
        QCoro::Task<QString> applying = steps.apply();
        const QString refused = (co_await std::move(applying)).trimmed();
        // A non-empty answer is a refusal. The second check covers a selection that became
        // outdated while the engine was working.
        if (!refused.isEmpty() || !steps.isEligible(steps.proposed)) co_return false;
        QCoro::Task<std::optional<QString>> reading = steps.readBack();
        const std::optional<QString> read = co_await std::move(reading);
        if (read != steps.proposed || !steps.isEligible(steps.proposed)) co_return false;
        steps.onCommitted();
        co_return true;
    } catch (...) {
        // The engine or the profile failed the step: the selection counts as
        // not taken, which is what the caller reports.
        logCaught(u"commitProxySelection"_s, LogLevel::warning);
        co_return false;
    }
}

QCoro::Task<ProxyGroupCommit> commitProxyGroups(ProxyGroupsCommitSteps steps) {
    // Looks at every node of the set, not just the one in hand, so one node that is no longer
    // allowed stops the whole transaction.
    const auto eligible = [&steps] {
        if (!steps.isCurrent()) return false;
        for (const auto &[group, node] : steps.selections)
            if (!steps.allows(node)) return false;
        return true;
    };
    if (steps.selections.isEmpty() || !eligible()) co_return ProxyGroupCommit::rejected;

    QList<std::pair<QString, QString>> previous;  // group → selection before the transaction
    QStringList switched;
    const auto previousOf = [&previous](const QString &group) {
        for (const auto &[g, node] : previous)
            if (g == group) return node;
        return QString();
    };
    const auto targetOf = [&steps](const QString &group) {
        for (const auto &[g, node] : steps.selections)
            if (g == group) return node;
        return QString();
    };

    try {
        for (const auto &[group, node] : steps.selections) {
            QCoro::Task<std::optional<QString>> reading = steps.readSelected(group);
            const std::optional<QString> current = co_await std::move(reading);
            // Nothing has been switched yet, so leaving here needs no roll-back. A group without a
            // known selection is refused because there would be nothing to return it to.
            if (!current || current->isEmpty() || !eligible()) co_return ProxyGroupCommit::rejected;
            previous.push_back({group, *current});
        }
        for (const auto &[group, node] : steps.selections) {
            if (!eligible()) throw CommitFailed{"selection superseded"};
            // A group already on its node is not switched and so never rolled back, but it is
            // still read back below.
            if (previousOf(group) != node) {
                // Noted before the switch is awaited: a call that is refused or throws may still
                // have taken effect, and the roll-back has to look at the group.
                switched.push_back(group);
                QCoro::Task<QString> switching = steps.switchTo(group, node);
                const QString refused = (co_await std::move(switching)).trimmed();
                if (!refused.isEmpty()) throw CommitFailed{"selection rejected"};
            }
            QCoro::Task<std::optional<QString>> reading = steps.readSelected(group);
            const std::optional<QString> read = co_await std::move(reading);
            if (read != node || !eligible()) throw CommitFailed{"selection unconfirmed"};
        }
        // A second look at the whole set, since an earlier group may have changed while later ones
        // were being switched.
        for (const auto &[group, node] : steps.selections) {
            QCoro::Task<std::optional<QString>> reading = steps.readSelected(group);
            const std::optional<QString> read = co_await std::move(reading);
            if (read != node || !eligible()) throw CommitFailed{"selection changed before commit"};
        }
        // Still inside the try block, so an exception from onCommitted also leads to the
        // roll-back.
        steps.onCommitted(steps.selections);
        co_return ProxyGroupCommit::committed;
    } catch (const CommitFailed &) {
        // Rolled back below.
    } catch (...) {
        logCaught(u"commitProxyGroups"_s, LogLevel::warning);
    }

    bool clean = true;
    // Undoes the switches last to first. Say A went from "HK" to "JP" and B was refused while on
    // "US": B reads "US" and is passed over, A reads "JP", is switched to "HK" and read back, and
    // the outcome is rejected.
    for (qsizetype i = switched.size() - 1; i >= 0; --i) {
        const QString group = switched[i];
        // Once a newer selection has taken over, the groups are left as they stand, so that the
        // roll-back doesn't overwrite it.
        if (!steps.isCurrent()) co_return ProxyGroupCommit::recoveryIncomplete;
        try {
            QCoro::Task<std::optional<QString>> reading = steps.readSelected(group);
            const std::optional<QString> current = co_await std::move(reading);
            if (!steps.isCurrent()) co_return ProxyGroupCommit::recoveryIncomplete;
            const QString before = previousOf(group);
            if (current == before) continue;
            // Only this transaction's own node is undone. A third node was set by someone else and
            // stays, as does the group when its old node is no longer allowed; both count as
            // incomplete recovery.
            if (current == targetOf(group) && steps.allows(before)) {
                QCoro::Task<QString> restoring = steps.switchTo(group, before);
                const QString refused = (co_await std::move(restoring)).trimmed();
                if (refused.isEmpty() && steps.isCurrent()) {
                    QCoro::Task<std::optional<QString>> again = steps.readSelected(group);
                    const std::optional<QString> read = co_await std::move(again);
                    if (read == before && steps.isCurrent()) continue;
                }
            }
        } catch (...) {
            logCaught(u"commitProxyGroups roll-back"_s, LogLevel::warning);
        }
        // Reached unless the group is confirmed on its old node. The loop goes on, so one failure
        // doesn't keep the other groups from being restored.
        clean = false;
    }
    co_return clean ? ProxyGroupCommit::rejected : ProxyGroupCommit::recoveryIncomplete;
}

void finalizeProxySwitchConnections(const std::function<void()> &closeAll, bool closeConnections, bool keep,
                                    const std::function<void()> &reset) {
    // Keeping wins over closeConnections; otherwise exactly one of the two callbacks runs.
    if (keep) return;
    if (closeConnections) closeAll();
    else reset();
}
