/*
 * Reads a hotkey binding, fetching the action by hand before the other fields so that its absence
 * gets a message of its own; a JsonError passes through fromJson to the caller.
 */
#include "models/config/hot_key_action.h"

void HotKeyAction::readJson(const Json &_j) {
    pelko::json::requireKind(_j, Json::value_t::object, "object");
    *this = HotKeyAction{};
    const Json *a = pelko::json::field(_j, "action");
    if (a == nullptr) throw pelko::json::JsonError(pelko::metaOf<HotAction>().missingMessage());
    pelko::json::read(*a, action);
    HOT_KEY_ACTION_FIELDS(PELKO_RECORD_READ_FIELD_)
}

HotKeyAction HotKeyAction::fromJson(const Json &j) {
    HotKeyAction v;
    v.readJson(j);
    return v;
}
