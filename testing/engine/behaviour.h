#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <optional>
#include <string>
#include <string_view>

namespace pelko::standin {

// How a node of the profile acts when traffic or a delay test goes through it.
enum class BehaviourKind { Ok, Dead, Slow, Silent, Frozen, Blackhole, NoBytes };

struct Behaviour {
    BehaviourKind kind = BehaviourKind::Ok;
    std::int64_t amount = 0;  // milliseconds for Slow, bytes for Frozen
    friend bool operator==(const Behaviour &, const Behaviour &) = default;
};

// "ok", "dead", "slow:<ms>", "silent", "frozen:<bytes>", "blackhole", "nobytes"; none for anything else.
[[nodiscard]] std::optional<Behaviour> parseBehaviour(std::string_view text);
[[nodiscard]] std::string behaviourText(const Behaviour &b);

enum class ListenerFaultKind { None, Late, Never };

struct ListenerFault {
    ListenerFaultKind kind = ListenerFaultKind::None;
    std::int64_t delayMs = 0;  // for Late
};

// "ok", "late:<ms>" or "never".
[[nodiscard]] std::optional<ListenerFault> parseListenerFault(std::string_view text);

// What the control file says at the moment it is read.
struct Control {
    std::map<std::string, Behaviour> nodes;
    ListenerFault listener;
    // changeProxy of these groups is refused with the message.
    std::map<std::string, std::string> refuse;
    // The first that many getProxies answers since the last setupConfig list no group.
    std::int64_t groupsHiddenFor = 0;
    // Names only the engine resolves (to the given address), so a request
    // that bypasses the engine fails to find them.
    std::map<std::string, std::string> hosts;
    // How schedulerPolicy misbehaves; empty: it does not (see the README).
    std::string schedulerPolicy;
    // Requests of these methods are read (and traced) but never answered.
    std::set<std::string> silent;
};

// The variable naming the control file.
inline constexpr const char *kControlFileVariable = "PELKO_STANDIN_CONTROL";
// The variable naming a file every request is appended to, one JSON object
// {"method", "data"} a line, so a test can tell what the client sent.
inline constexpr const char *kTraceFileVariable = "PELKO_STANDIN_TRACE";

// Reads the control file named by the variable. No variable or no file gives an
// empty control; a malformed file is reported on standard error and ignored, so a
// half-written file never takes the engine down.
[[nodiscard]] Control readControl();

}  // namespace pelko::standin
