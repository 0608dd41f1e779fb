#pragma once

// The proxy groups as the screens use them, built from the engine's proxy
// list: only entries whose type is a group type, their members replaced by
// the members' own entries, and the members sorted.

#include "common/task/worker.h"
#include "models/group.h"
#include "common/result.h"
#include "models/state/compute_groups_state.h"

#include <QList>

// On the caller's thread. Fails when a kept entry does not read as a group.
[[nodiscard]] Result<QList<Group>> toGroups(ComputeGroupsState state);

QCoro::Task<Result<QList<Group>>> toGroupsTask(ComputeGroupsState state);
