#pragma once

// The report of applying a profile to the engine.

#include "common/enum_meta.h"
#include "manager/global_selection.h"

#include <QString>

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
