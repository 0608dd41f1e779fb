#pragma once

// The single input of the background job that builds the sorted proxy groups.

#include "models/compute.h"
#include "common/record.h"
#include "enum/enums.h"
#include "models/common/delay_state.h"
#include "models/core/proxies_data.h"

#include <QString>

struct ComputeGroupsState {
    ProxiesData proxiesData;
    ProxiesSortType sortType = ProxiesSortType::none;
    DelayMap delayMap;
    SelectedMap selectedMap;
    QString defaultTestUrl;

// clang-format off
#define COMPUTE_GROUPS_STATE_FIELDS(F) \
    F(proxiesData, "", Skip) F(sortType, "", Skip) F(delayMap, "", Skip) F(selectedMap, "", Skip) F(defaultTestUrl, "", Skip)
    // clang-format on
    PELKO_RECORD(ComputeGroupsState, COMPUTE_GROUPS_STATE_FIELDS)
#undef COMPUTE_GROUPS_STATE_FIELDS
};
