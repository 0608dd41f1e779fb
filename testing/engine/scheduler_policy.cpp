/*
 * Binds a context to a configuration digest and then accepts a list of blocked names with a
 * revision and an expiry. handle checks generation and digest before bind or install changes
 * anything, and answer wraps it to distort or withhold replies under a fault mode. A caller learns
 * the generation from status, binds, and installs with the generation the bind reply carries,
 * since a new context raises it. isBlocked reads what the last install left.
 */
#include "scheduler_policy.h"

#include <algorithm>
#include <exception>

namespace pelko::standin {
namespace {

bool isHex(const std::string &s, std::size_t length) {
    return s.size() == length &&
           std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string textOf(const Json &op, const char *key) {
    auto it = op.find(key);
    return it != op.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A missing or non-integer number reads as -1, which the later checks refuse: generations start at
// 1 and only grow, and revision and expiry must be above 0.
std::int64_t numberOf(const Json &op, const char *key) {
    auto it = op.find(key);
    return it != op.end() && it->is_number_integer() ? it->get<std::int64_t>() : -1;
}

}  // namespace

Json SchedulerPolicy::ack(bool ok, const std::string &code, const std::string &configSha256) const {
    return {{"ok", ok},
            {"code", code},
            {"generation", _generation},
            {"revision", _revision},
            {"config_sha256", configSha256},
            {"context", _context}};
}

Json SchedulerPolicy::handle(const Json &op, const std::string &configSha256) {
    const auto kind = textOf(op, "op");
    if (kind == "status") return ack(true, "status", configSha256);
    if (kind != "bind" && kind != "install") return ack(false, "unknown_op", configSha256);
    if (numberOf(op, "generation") != _generation) return ack(false, "generation_mismatch", configSha256);
    // An empty digest is refused first, because a missing config_sha256 also reads as empty and
    // would otherwise equal it.
    if (configSha256.empty() || textOf(op, "config_sha256") != configSha256)
        return ack(false, "config_mismatch", configSha256);
    const auto context = textOf(op, "context");
    if (!isHex(context, 32)) return ack(false, "invalid_request", configSha256);
    if (kind == "bind") {
        // Binding the same context again keeps the generation and the installed names. A new
        // context bound at generation 1 is answered with 2, which the next operation must carry.
        if (context != _context) {
            ++_generation;
            _context = context;
            _revision = 0;
            _expiresAtMs = 0;
            _blocked.clear();
        }
        return ack(true, "bound", configSha256);
    }
    // An install needs a bind first: an unbound context is empty and cannot equal 32 hexadecimal
    // digits.
    if (context != _context) return ack(false, "context_mismatch", configSha256);
    const auto revision = numberOf(op, "revision");
    const auto expires = numberOf(op, "expires_at_ms");
    auto list = op.find("blocked");
    if (revision <= 0 || expires <= 0 || list == op.end() || !list->is_array())
        return ack(false, "invalid_request", configSha256);
    // Gathered in a local set, so a bad entry refuses the install while the earlier list stays in
    // force. Order and duplicates do not affect the comparison below.
    std::set<std::string> blocked;
    for (const auto &n : *list) {
        if (!n.is_string()) return ack(false, "invalid_request", configSha256);
        blocked.insert(n.get<std::string>());
    }
    const bool same = revision == _revision && expires == _expiresAtMs && blocked == _blocked;
    _revision = revision;
    _expiresAtMs = expires;
    _blocked = std::move(blocked);
    return ack(true, same ? "already_installed" : "installed", configSha256);
}

std::optional<Json> SchedulerPolicy::answer(const Json &op, const std::string &configSha256, const std::string &fault) {
    const auto kind = textOf(op, "op");
    // Returns before handle, so nothing is installed; the text after the colon becomes the code,
    // as in "refuse:busy" giving "busy".
    if (fault.rfind("refuse:", 0) == 0 && kind == "install") return ack(false, fault.substr(7), configSha256);
    Json out = handle(op, configSha256);
    if (fault.rfind("silent:", 0) == 0 && kind == "install") {
        // Applied, but the answer is lost on the way: the next n installs
        // after the mode appears go unanswered.
        if (fault != _silentMode) {
            // Counting restarts only when the mode text changes. "silent:2" swallows two installs
            // and answers the third; setting "silent:2" again does not start over.
            _silentMode = fault;
            _silenced = 0;
        }
        std::int64_t limit = 0;
        try {
            limit = std::stoll(fault.substr(7));
        } catch (const std::exception &) {
            limit = 0;
        }
        if (_silenced < limit) {
            ++_silenced;
            return std::nullopt;
        }
        return out;
    }
    // handle has already changed the state as usual; only the reply is altered. The digest and
    // context put in keep their normal length and alphabet, so only comparing values shows the
    // difference.
    if (fault == "other_digest") out["config_sha256"] = std::string(64, 'e');
    else if (fault == "other_context") out["context"] = std::string(32, 'e');
    else if (fault == "wrong_revision" && kind == "install")
        out["revision"] = out.value("revision", std::int64_t(0)) + 1;
    else if (fault == "wrong_code" && kind == "install" && out.value("ok", false)) out["code"] = "bound";
    return out;
}

// The expiry itself is outside the range: with 1000 a name is blocked at 999 and free at 1000.
bool SchedulerPolicy::isBlocked(const std::string &proxy, std::int64_t nowMs) const {
    return nowMs < _expiresAtMs && _blocked.contains(proxy);
}

void SchedulerPolicy::configurationChanged() {
    // Operations still carrying the old generation now fail with generation_mismatch, whatever
    // digest they name.
    ++_generation;
    _context.clear();
    _revision = 0;
    _expiresAtMs = 0;
    _blocked.clear();
}

}  // namespace pelko::standin
