#pragma once

// What keeping the engine's "GLOBAL" group on the user's node came to.

#include "common/enum_meta.h"

PELKO_ENUM(GlobalSyncStatus, synced, alreadyInSync, skippedNotGlobalMode, skippedGroupsNotReady, skippedNoGlobalGroup,
           skippedNoPrimaryTarget, skippedTargetMissing, failedCoreRejected, failedNotConfirmed)
