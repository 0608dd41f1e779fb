#pragma once

// Node changes that are recorded only once the engine has taken them: the
// one-group commit, confirmed by reading the group back, and the multi-group
// transaction (a chosen node in its group and in GLOBAL), confirmed group by
// group and rolled back in reverse order when a step fails. Engine and
// profile come in as callbacks; nothing here throws.

#include "common/enum_meta.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

PELKO_ENUM(ProxyGroupCommit, committed, rejected, recoveryIncomplete)

// Group name → node name, in the order the groups are switched.
using GroupSelections = QList<std::pair<QString, QString>>;

struct ProxySelectionCommitSteps {
    std::function<bool(const QString &node)> isEligible;
    std::function<void()> onCommitted;
    // The group's current selection as the engine reports it.
    std::function<QCoro::Task<std::optional<QString>>()> readBack;
    QString proposed;
    // Asks the engine for the change; the error text, empty when accepted.
    std::function<QCoro::Task<QString>()> apply;
};

// True only when the node is eligible before and after, the engine accepts
// it and reads it back; then onCommitted has run.
QCoro::Task<bool> commitProxySelection(ProxySelectionCommitSteps steps);

struct ProxyGroupsCommitSteps {
    std::function<bool(const QString &node)> allows;
    std::function<bool()> isCurrent;
    // Runs once every group is switched and confirmed.
    std::function<void(const GroupSelections &committed)> onCommitted;
    std::function<QCoro::Task<std::optional<QString>>(QString group)> readSelected;
    GroupSelections selections;
    std::function<QCoro::Task<QString>(QString group, QString node)> switchTo;
};

// A roll-back only switches a group back while the engine still shows the
// node this transaction set: a selection made by someone else meanwhile is
// left alone (and the answer is recoveryIncomplete).
QCoro::Task<ProxyGroupCommit> commitProxyGroups(ProxyGroupsCommitSteps steps);

// After a committed switch: nothing when keep; else close every connection
// when the setting says so, reset them otherwise (neither awaited).
void finalizeProxySwitchConnections(const std::function<void()> &closeAll, bool closeConnections, bool keep,
                                    const std::function<void()> &reset);
