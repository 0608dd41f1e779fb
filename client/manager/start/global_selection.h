#pragma once

// Keeping the engine's "GLOBAL" group on the node the user chose, so that the
// exit node is the same in every mode: the planner that decides what GLOBAL
// should select, and the sync that switches it and confirms it by reading it
// back. Both take the engine and the profile as callbacks and hold no state.

#include "common/enum_meta.h"
#include "enum/enums.h"
#include "models/group.h"

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>

PELKO_ENUM(GlobalSyncStatus, synced, alreadyInSync, skippedNotGlobalMode, skippedGroupsNotReady, skippedNoGlobalGroup,
           skippedNoPrimaryTarget, skippedTargetMissing, failedCoreRejected, failedNotConfirmed)

inline const QString kGlobalGroupName = QStringLiteral("GLOBAL");

struct GlobalSyncPlan {
    GlobalSyncStatus status = GlobalSyncStatus::skippedGroupsNotReady;
    QString target;
    // The profile's stored selection of GLOBAL is to be rewritten once the
    // engine has confirmed the target.
    bool backfill = false;
    bool operator==(const GlobalSyncPlan &) const = default;
};

struct GlobalSyncResult {
    GlobalSyncStatus status = GlobalSyncStatus::failedNotConfirmed;
    QString target;
    QString error;
    bool operator==(const GlobalSyncResult &) const = default;
    // GlobalSyncResult(synced, target="HK", error="...")
    [[nodiscard]] QString toString() const;
};

// The skips after which a re-read of the groups may help.
[[nodiscard]] bool isRetryableSkip(GlobalSyncStatus status);

// The first Selector group other than GLOBAL, in the engine's order.
[[nodiscard]] const Group *primarySelectorGroup(const QList<Group> &groups);
// The group's stored selection when it is one of its members, else its
// current one; trimmed, empty when there is none.
[[nodiscard]] QString primaryTargetOf(const Group &group, const QMap<QString, QString> &selectedMap);

// With an explicit target the mode is not consulted: a node chosen in rule
// mode is planned for GLOBAL too.
[[nodiscard]] GlobalSyncPlan planGlobalSelection(const std::optional<QString> &explicitTarget,
                                                 const QList<Group> &groups, Mode mode,
                                                 const QMap<QString, QString> &selectedMap);

struct GlobalSyncSteps {
    // Asks the engine to switch a group; the error text, empty when accepted.
    std::function<QCoro::Task<QString>(QString group, QString node)> switchTo;
    QList<Group> groups;
    std::function<void(const QString &line, LogLevel level)> log;
    Mode mode = Mode::rule;
    // Records a selection the engine confirmed in the profile.
    std::function<void(const QString &group, const QString &node)> onConfirmed;
    // The engine's current selection of GLOBAL, empty when it reports none.
    std::function<QCoro::Task<QString>()> readGlobal;
    QMap<QString, QString> selectedMap;
};

// Plans without explicit target, switches GLOBAL when needed and reads it
// back; only a confirmed read-back writes the profile. Throws only what a
// callback throws.
QCoro::Task<GlobalSyncResult> ensureGlobalSelection(GlobalSyncSteps steps);
