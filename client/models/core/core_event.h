#pragma once

// An event pushed by the engine, or raised by the link itself ("socket done").

#include "common/record.h"
#include "enum/enums.h"

struct CoreEvent {
    CoreEventType type = CoreEventType::log;
    Json data;

#define CORE_EVENT_FIELDS(F) F(type, "type", Required) F(data, "data", Optional)
    PELKO_RECORD(CoreEvent, CORE_EVENT_FIELDS)
    PELKO_RECORD_JSON(CoreEvent, CORE_EVENT_FIELDS)
#undef CORE_EVENT_FIELDS
};
