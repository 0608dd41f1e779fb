/*
 * Keeps the nodes and groups a profile load fills in, and answers from them which member a group
 * uses and which node a name ends at. load replaces the tables and replays the saved selections
 * through select. From then on selections and recorded delays decide what current returns, and
 * both resolve and toJson build on current, so a change shows up in routing and in the reported
 * state without a further step. Lookups scan by exact name and return pointers into the vectors,
 * valid only until the next load.
 */
#include "proxy_table.h"

#include <algorithm>

namespace pelko::standin {
namespace {

// Deeper nesting than this is a loop in the profile's groups.
constexpr int kMaxDepth = 16;

}  // namespace

// Earlier selections and delays are dropped, so only what the selected map carries survives a
// reload. It is replayed after GLOBAL is in place, because select checks the group and its
// members, and GLOBAL can have a saved choice too.
void ProxyTable::load(const Profile &profile, const std::map<std::string, std::string> &selected) {
    _nodes = profile.nodes;
    _groups = profile.groups;
    _selected.clear();
    _delays.clear();
    auto own = std::find_if(_groups.begin(), _groups.end(), [](const auto &g) { return g.name == "GLOBAL"; });
    if (own != _groups.end()) {  // the profile's own "GLOBAL" keeps its members, reported last
        // Moved out before the erase, which shifts the later groups over this slot.
        auto global = std::move(*own);
        _groups.erase(own);
        _groups.push_back(std::move(global));
    } else {
        // DIRECT stands first among the members, so the built-in GLOBAL goes DIRECT until
        // something is selected. Its name is not yet in _groups when the loop below runs, so it
        // never lists itself.
        GroupSpec global{"GLOBAL", "Selector", {"DIRECT", "REJECT"}, {}, false, {}, 0};
        for (const auto &g : _groups) global.members.push_back(g.name);
        for (const auto &n : _nodes) global.members.push_back(n.name);
        _groups.push_back(std::move(global));
    }
    for (const auto &[g, p] : selected) (void)select(g, p);  // stale entries of a saved map are dropped
}

const GroupSpec *ProxyTable::group(const std::string &name) const {
    auto it = std::find_if(_groups.begin(), _groups.end(), [&](const auto &g) { return g.name == name; });
    return it == _groups.end() ? nullptr : &*it;
}

const NodeSpec *ProxyTable::node(const std::string &name) const {
    auto it = std::find_if(_nodes.begin(), _nodes.end(), [&](const auto &n) { return n.name == name; });
    return it == _nodes.end() ? nullptr : &*it;
}

bool ProxyTable::has(const std::string &name) const {
    return name == "DIRECT" || name == "REJECT" || group(name) != nullptr || node(name) != nullptr;
}

// The proxy must be listed in this very group; existing elsewhere in the tables is not enough. A
// refused call leaves the earlier selection as it was.
std::string ProxyTable::select(const std::string &groupName, const std::string &proxy) {
    const auto *g = group(groupName);
    if (g == nullptr) return "proxy group " + groupName + " not found";
    if (g->type != "Selector") return "proxy group " + groupName + " is not a selector";
    if (std::find(g->members.begin(), g->members.end(), proxy) == g->members.end())
        return "proxy " + proxy + " not found in group " + groupName;
    _selected[groupName] = proxy;
    return {};
}

// Takes a single step: the returned member may itself be a group, and resolve does the walking. An
// unknown or empty group gives no value.
std::optional<std::string> ProxyTable::current(const std::string &name) const {
    const auto *g = group(name);
    if (g == nullptr || g->members.empty()) return std::nullopt;
    const auto &m = g->members;
    if (g->type == "Selector") {
        auto it = _selected.find(name);
        return it != _selected.end() ? it->second : m.front();
    }
    // The lowest delay wins and negative ones are skipped. The strict comparison keeps the earlier
    // member on a tie: with a=120, b=80, c=80 and d=-1 the choice is b.
    if (g->type == "URLTest") {
        std::optional<std::string> best;
        int bestDelay = 0;
        for (const auto &x : m) {
            auto d = _delays.find(x);
            if (d == _delays.end() || d->second < 0) continue;
            if (!best || d->second < bestDelay) best = x, bestDelay = d->second;
        }
        return best ? *best : m.front();
    }
    // Unlike URLTest, a member without a recorded delay counts as usable here: with a=-1 and b
    // untested the choice is b.
    if (g->type == "Fallback") {
        for (const auto &x : m) {
            auto d = _delays.find(x);
            if (d == _delays.end() || d->second >= 0) return x;
        }
        return m.front();
    }
    if (g->type == "Relay") return m.back();  // the exit; reported without "now"
    return m.front();
}

Json ProxyTable::toJson() const {
    Json proxies = Json::object();
    proxies["DIRECT"] = {{"name", "DIRECT"}, {"type", "Direct"}, {"udp", true}, {"history", Json::array()}};
    proxies["REJECT"] = {{"name", "REJECT"}, {"type", "Reject"}, {"udp", true}, {"history", Json::array()}};
    for (const auto &n : _nodes) {
        Json e = {{"name", n.name}, {"type", n.type}, {"udp", n.udp}, {"history", Json::array()}};
        // A negative delay is reported as 0, while a node that has no recorded delay keeps an
        // empty history.
        if (auto d = _delays.find(n.name); d != _delays.end())
            e["history"].push_back({{"delay", std::max(d->second, 0)}});
        proxies[n.name] = std::move(e);
    }
    Json all = Json::array();
    for (const auto &g : _groups) {
        Json e = {{"name", g.name}, {"type", g.type}, {"all", g.members}};
        if (g.type != "Relay")
            if (auto now = current(g.name)) e["now"] = *now;
        e["hidden"] = g.hidden;
        e["testUrl"] = g.testUrl;
        e["icon"] = g.icon;
        proxies[g.name] = std::move(e);
        all.push_back(g.name);
    }
    return {{"proxies", std::move(proxies)}, {"all", std::move(all)}};
}

// Collects the groups it passes and reports them in reverse: if A uses B and B uses node n, groups
// is [A, B] and chains becomes [n, B, A].
Resolved ProxyTable::resolve(const std::string &start, const Control &control) const {
    Resolved r;
    std::vector<std::string> groups;
    std::string name = start;
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        if (group(name) == nullptr) break;
        auto next = current(name);
        groups.push_back(name);
        if (!next) {  // an empty group leads nowhere
            name = "REJECT";
            break;
        }
        name = *next;
    }
    // Still at a group after 16 steps, so the walk is cut off here: 16 nested groups ending at a
    // node resolve, a 17th leads to REJECT.
    if (group(name) != nullptr) name = "REJECT";
    if (name == "REJECT-DROP") name = "REJECT";
    if (name == "PASS") name = "DIRECT";
    r.node = name;
    r.chains.push_back(name);
    r.chains.insert(r.chains.end(), groups.rbegin(), groups.rend());
    if (const auto *n = node(name)) {
        r.behaviour = n->behaviour;
        // Looked up by the name the walk ended at, so a control entry under a group's name has no
        // effect.
        if (auto it = control.nodes.find(name); it != control.nodes.end()) r.behaviour = it->second;
    } else if (name != "DIRECT" && name != "REJECT") {
        // The name is neither a node nor a built-in. chains already starts with it, so both places
        // change together; the groups behind it stay.
        r.node = "REJECT";
        r.chains.front() = "REJECT";
    }
    return r;
}

}  // namespace pelko::standin
