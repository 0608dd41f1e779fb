#pragma once

// One global hotkey binding.

#include "common/record.h"
#include "enum/enums.h"
#include "models/config/enum_set.h"

#include <optional>

struct HotKeyAction {
    HotAction action = HotAction::start;
    std::optional<qint64> key;  // USB HID usage: page above the low 16 bits, id in them
    EnumSet<KeyboardModifier> modifiers;

#define HOT_KEY_ACTION_FIELDS(F)                                                                                       \
    F(action, "action", WriteOnly) F(key, "key", Optional) F(modifiers, "modifiers", Optional)
    PELKO_RECORD(HotKeyAction, HOT_KEY_ACTION_FIELDS)
    PELKO_RECORD_TO_JSON(HotKeyAction, HOT_KEY_ACTION_FIELDS)
    // A missing action fails with the list of the supported ones.
    void readJson(const Json &j);
    [[nodiscard]] static HotKeyAction fromJson(const Json &j);
};
