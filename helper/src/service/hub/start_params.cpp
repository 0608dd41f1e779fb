/*
 * Turns the body of a start request into a StartParams or a failure text. decodeStartParams
 * refuses a blank body, parses the JSON while a callback watches the top-level keys, then passes
 * an object to fromObject or an array to fromArray. Both insist on string values and end in
 * checked, so the port rule is the same for either shape. The first fault found ends the work and
 * becomes the failure text.
 */
#include "service/hub/start_params.h"

#include <nlohmann/json.hpp>

#include <set>

namespace pelko::helper {
namespace {

using nlohmann::json;

// Names the JSON type for the failure texts. Signed and unsigned integers share one word, so
// {"path": "x", "arg": 8080} fails with "invalid type: integer, expected a string for field
// "arg"".
const char *kindOf(const json &v) {
    switch (v.type()) {
    case json::value_t::null:
        return "null";
    case json::value_t::boolean:
        return "boolean";
    case json::value_t::string:
        return "string";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
        return "integer";
    case json::value_t::number_float:
        return "floating point number";
    case json::value_t::object:
        return "map";
    case json::value_t::array:
        return "sequence";
    default:
        return "value";
    }
}

// Only the canonical decimal text: no sign, blank or leading zero, so the
// argument the engine gets is exactly the port the client listens on.
bool isPort(std::string_view arg) {
    // Five digits at most keep the sum below within 99999, so it cannot overflow; "65536" passes
    // here and fails the range test at the end.
    if (arg.empty() || arg.size() > 5 || arg.front() == '0') return false;
    unsigned value = 0;
    for (const char c : arg) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value >= 1 && value <= 65535;
}

Outcome<StartParams> checked(StartParams params) {
    if (!isPort(params.arg))
        return Outcome<StartParams>::failure("invalid value: \"arg\" must be a decimal port number from 1 to 65535");
    return Outcome<StartParams>::success(std::move(params));
}

Outcome<StartParams> fromObject(const json &object) {
    StartParams params;
    // The order decides which fault is told first: an empty object reports "path" as missing, not
    // "arg".
    for (const auto *name : {"path", "arg"}) {
        const auto it = object.find(name);
        if (it == object.end())
            return Outcome<StartParams>::failure(std::string("missing field \"") + name + "\" in struct StartParams");
        if (!it->is_string())
            return Outcome<StartParams>::failure(std::string("invalid type: ") + kindOf(*it) +
                                                 ", expected a string for field \"" + name + "\"");
        (std::string_view(name) == "path" ? params.path : params.arg) = it->get<std::string>();
    }
    return checked(std::move(params));
}

Outcome<StartParams> fromArray(const json &array) {
    // The length is checked before the elements are read, since indexing a const json array past
    // its end is undefined.
    if (array.size() != 2)
        return Outcome<StartParams>::failure("invalid length " + std::to_string(array.size()) +
                                             ", expected struct StartParams with 2 elements");
    for (std::size_t i = 0; i < 2; ++i)
        if (!array[i].is_string())
            return Outcome<StartParams>::failure(std::string("invalid type: ") + kindOf(array[i]) +
                                                 ", expected a string for element " + std::to_string(i));
    return checked({array[0].get<std::string>(), array[1].get<std::string>()});
}

}  // namespace

Outcome<StartParams> decodeStartParams(std::string_view body) {
    if (body.find_first_not_of(" \t\r\n") == std::string_view::npos)
        return Outcome<StartParams>::failure("unexpected end of input, expected struct StartParams");

    // The reader keeps the last of two equal keys; the callback sees every key of
    // the top-level object so a repeated member can be refused.
    std::set<std::string> seen;
    std::string duplicate;
    const json::parser_callback_t watchKeys = [&](int depth, json::parse_event_t event, json &parsed) {
        // Keys of the outermost object arrive at depth 1 and keys of nested objects deeper, so
        // {"path": {"a": 1, "a": 2}} is not taken for a repeated member.
        if (event == json::parse_event_t::key && depth == 1 && duplicate.empty()) {
            const auto &key = parsed.get_ref<const std::string &>();
            if (!seen.insert(key).second) duplicate = key;
        }
        if (event == json::parse_event_t::object_start && depth == 0) seen.clear();
        return true;
    };
    json value;
    try {
        value = json::parse(body.begin(), body.end(), watchKeys, /*allow_exceptions=*/true);
    } catch (const json::parse_error &e) {
        std::string what = e.what();
        const auto bracket = what.find("] ");
        // The library puts "[json.exception.<kind>.<id>] " before its text; cutting through "] "
        // leaves the plain description.
        if (what.starts_with("[json.exception") && bracket != std::string::npos) what.erase(0, bracket + 2);
        return Outcome<StartParams>::failure(what);
    }
    // Tested before the fields are read, because the parsed object has already lost the earlier of
    // the two values.
    if (!duplicate.empty()) return Outcome<StartParams>::failure("duplicate field \"" + duplicate + "\"");
    if (value.is_object()) return fromObject(value);
    if (value.is_array()) return fromArray(value);
    return Outcome<StartParams>::failure(std::string("invalid type: ") + kindOf(value) +
                                         ", expected struct StartParams");
}

}  // namespace pelko::helper
