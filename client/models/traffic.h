#pragma once

#include "common/record.h"

// One traffic sample: bytes for totals, bytes per second for rates. The
// numbers stay as the engine wrote them, integer or real.
struct Traffic {
    pelko::json::Number up;
    pelko::json::Number down;

#define TRAFFIC_FIELDS(F) F(up, "up", Optional) F(down, "down", Optional)
    PELKO_RECORD(Traffic, TRAFFIC_FIELDS)
    PELKO_RECORD_JSON(Traffic, TRAFFIC_FIELDS)
#undef TRAFFIC_FIELDS
};
