#pragma once

// The public-address check the dashboard shows.

#include "common/record.h"
#include "models/ip_info.h"

#include <optional>

struct NetworkDetectionState {
    bool isLoading = true;  // a check runs, or no result is shown yet
    std::optional<IpInfo> ipInfo;

#define NETWORK_DETECTION_STATE_FIELDS(F) F(isLoading, "", Skip) F(ipInfo, "", Skip)
    PELKO_RECORD(NetworkDetectionState, NETWORK_DETECTION_STATE_FIELDS)
#undef NETWORK_DETECTION_STATE_FIELDS
};
