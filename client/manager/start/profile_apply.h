#pragma once

// Applying a profile to the engine is always the same five steps in the same
// order, and a change of the outbound mode always the same transaction. The
// steps come from the application controller; nothing is kept here.

#include "common/enum_meta.h"
#include "enum/enums.h"
#include "manager/start/global_selection.h"

#include <QCoroTask>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

PELKO_ENUM(ProfileApplyStage, setupConfig, groups, globalSync, done)

// The report of one profile apply: the stage reached (done on success, else
// the one that was running when it failed).
struct ProfileApplyResult {
    bool ok = false;
    ProfileApplyStage stage = ProfileApplyStage::setupConfig;
    QString error;
    int groups = 0;
    std::optional<GlobalSyncStatus> globalSync;
    bool operator==(const ProfileApplyResult &) const = default;
    // ProfileApplyResult(done, ok=true, groups=3, sync=synced)
    [[nodiscard]] QString toString() const;
};

struct ProfileApplySteps {
    std::function<QCoro::Task<>()> applyConfig;
    std::function<QCoro::Task<>()> refreshGroups;
    std::function<QCoro::Task<>()> refreshProviders;
    std::function<QCoro::Task<GlobalSyncResult>()> syncGlobal;
    std::function<void()> afterSync;
};

// Awaits the steps strictly in order and gives the sync's result; an error
// of any step ends the sequence and reaches the caller unchanged.
QCoro::Task<GlobalSyncResult> runProfileApplySequence(ProfileApplySteps steps);

struct ModeChangeSteps {
    std::function<void()> afterCommit;
    std::function<QCoro::Task<>()> focusGlobalGroup;
    Mode mode = Mode::rule;
    std::function<void(const std::exception_ptr &error)> onSyncError;
    std::function<void()> dropConnections;
    std::function<QCoro::Task<GlobalSyncResult>()> syncGlobal;
};

// Global mode: focus GLOBAL and sync it (a failure becomes failedNotConfirmed
// with the error's text). Every mode then drops the connections and runs
// afterCommit, also after a failed sync. Never throws a failure of the sync.
QCoro::Task<GlobalSyncResult> runModeChangeTransaction(ModeChangeSteps steps);
