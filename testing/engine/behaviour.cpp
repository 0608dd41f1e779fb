/*
 * Translates short behaviour words and a JSON control file into the engine's fault settings. The
 * word parsers share split() and number() and return nothing for text they don't know, leaving the
 * caller to decide what that means. readControl() builds on them: it drops a bad entry and keeps
 * the rest. No state is kept between calls, so each call to readControl() sees the file as it is
 * then.
 */
#include "behaviour.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

namespace pelko::standin {
namespace {

// Accepts the text only if all of it is a non-negative number: "250" gives 250, while "", "12x"
// and "-5" give nothing. Refusing negatives leaves -1 free for callers to mark a missing number.
std::optional<std::int64_t> number(std::string_view text) {
    std::int64_t v = 0;
    const auto *end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, v);
    if (ec != std::errc() || p != end || v < 0) return std::nullopt;
    return v;
}

// Splits "word:number"; a missing number gives the fallback.
std::optional<std::pair<std::string_view, std::int64_t>> split(std::string_view text, std::int64_t fallback) {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos) return std::pair{text, fallback};
    // "slow:300" gives {"slow", 300}, but "slow:" is refused, as a colon promises a number.
    auto n = number(text.substr(colon + 1));
    if (!n) return std::nullopt;
    return std::pair{text.substr(0, colon), *n};
}

}  // namespace

std::optional<Behaviour> parseBehaviour(std::string_view text) {
    auto parts = split(text, -1);
    if (!parts) return std::nullopt;
    const auto [word, n] = *parts;
    // n is negative only when no number was given, so "ok:5" matches none of these words and is
    // refused.
    if (word == "ok" && n < 0) return Behaviour{BehaviourKind::Ok, 0};
    if (word == "dead" && n < 0) return Behaviour{BehaviourKind::Dead, 0};
    if (word == "silent" && n < 0) return Behaviour{BehaviourKind::Silent, 0};
    if (word == "blackhole" && n < 0) return Behaviour{BehaviourKind::Blackhole, 0};
    if (word == "nobytes" && n < 0) return Behaviour{BehaviourKind::NoBytes, 0};
    // A bare "slow" means 500 ms, and a bare "frozen" below means 0 bytes.
    if (word == "slow") return Behaviour{BehaviourKind::Slow, n < 0 ? 500 : n};
    if (word == "frozen") return Behaviour{BehaviourKind::Frozen, n < 0 ? 0 : n};
    return std::nullopt;
}

// Gives text that parseBehaviour() reads back to the same kind and amount. The amount is always
// written for Slow and Frozen, so a bare "slow" comes back as "slow:500".
std::string behaviourText(const Behaviour &b) {
    switch (b.kind) {
    case BehaviourKind::Ok:
        return "ok";
    case BehaviourKind::Dead:
        return "dead";
    case BehaviourKind::Silent:
        return "silent";
    case BehaviourKind::Blackhole:
        return "blackhole";
    case BehaviourKind::NoBytes:
        return "nobytes";
    case BehaviourKind::Slow:
        return "slow:" + std::to_string(b.amount);
    case BehaviourKind::Frozen:
        return "frozen:" + std::to_string(b.amount);
    }
    // Reached only if kind holds a value outside the enumerators.
    return "ok";
}

std::optional<ListenerFault> parseListenerFault(std::string_view text) {
    if (text == "ok") return ListenerFault{};
    if (text == "never") return ListenerFault{ListenerFaultKind::Never, 0};
    // "late" gives 1000 ms and "late:250" gives 250. "never:5" also gets this far and is refused,
    // because its word is not "late".
    auto parts = split(text, -1);
    if (parts && parts->first == "late")
        return ListenerFault{ListenerFaultKind::Late, parts->second < 0 ? 1000 : parts->second};
    return std::nullopt;
}

Control readControl() {
    Control control;
    const char *path = std::getenv(kControlFileVariable);
    // An empty variable counts as unset.
    if (path == nullptr || *path == '\0') return control;
    std::ifstream in(path, std::ios::binary);
    if (!in) return control;
    std::stringstream text;
    text << in.rdbuf();
    // Parsing without exceptions turns a half-written file into a discarded value, caught by the
    // next check.
    const auto doc = nlohmann::json::parse(text.str(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        std::cerr << "standin: control file is not a JSON object, ignored\n";
        return control;
    }
    // Each section is looked up and type-checked on its own, so an absent or mistyped one leaves
    // its default and does not affect the others.
    if (auto it = doc.find("nodes"); it != doc.end() && it->is_object()) {
        for (const auto &[name, value] : it->items()) {
            // A value that is not a string takes the same path as an unknown word: it is reported
            // and the node gets no entry.
            auto b = value.is_string() ? parseBehaviour(value.get<std::string>()) : std::nullopt;
            if (b) control.nodes[name] = *b;
            else std::cerr << "standin: control file: bad behaviour for node " << name << ", ignored\n";
        }
    }
    if (auto it = doc.find("refuse"); it != doc.end() && it->is_object()) {
        for (const auto &[group, message] : it->items())
            if (message.is_string() && !message.get<std::string>().empty())
                control.refuse[group] = message.get<std::string>();
    }
    if (auto it = doc.find("hosts"); it != doc.end() && it->is_object()) {
        for (const auto &[name, address] : it->items())
            if (address.is_string()) control.hosts[name] = address.get<std::string>();
    }
    if (auto it = doc.find("schedulerPolicy"); it != doc.end() && it->is_string())
        control.schedulerPolicy = it->get<std::string>();
    if (auto it = doc.find("silent"); it != doc.end() && it->is_array()) {
        for (const auto &method : *it)
            if (method.is_string()) control.silent.insert(method.get<std::string>());
    }
    // Only a JSON integer is taken; 2.0 is a float and leaves the default 0.
    if (auto it = doc.find("groupsHiddenFor"); it != doc.end() && it->is_number_integer())
        control.groupsHiddenFor = it->get<std::int64_t>();
    if (auto it = doc.find("listener"); it != doc.end() && it->is_string()) {
        if (auto f = parseListenerFault(it->get<std::string>())) control.listener = *f;
        else std::cerr << "standin: control file: bad listener mode, ignored\n";
    }
    return control;
}

}  // namespace pelko::standin
