#pragma once

#include "behaviour.h"
#include "profile.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pelko::standin {

// Where a name leads once every group on the way has picked its member.
struct Resolved {
    std::vector<std::string> chains;  // the node first, then each group outwards
    std::string node;                 // a node name, "DIRECT" or "REJECT"
    Behaviour behaviour;              // of the node; Ok for DIRECT
};

// The running proxies and groups of the loaded profile, with the built-in
// "GLOBAL" group, the current selections and the last delay of each name.
class ProxyTable {
public:
    void load(const Profile &profile, const std::map<std::string, std::string> &selected);

    // "" when the group now uses the proxy, else the reason it cannot.
    [[nodiscard]] std::string select(const std::string &group, const std::string &proxy);
    [[nodiscard]] std::optional<std::string> current(const std::string &group) const;
    [[nodiscard]] bool has(const std::string &name) const;

    // The getProxies reply: {"proxies": {name: entry}, "all": [group names]}.
    [[nodiscard]] Json toJson() const;

    // Follows groups to a node; the control file's behaviour wins over the profile's.
    [[nodiscard]] Resolved resolve(const std::string &name, const Control &control) const;

    void recordDelay(const std::string &name, int value) { _delays[name] = value; }

private:
    [[nodiscard]] const GroupSpec *group(const std::string &name) const;
    [[nodiscard]] const NodeSpec *node(const std::string &name) const;

    std::vector<NodeSpec> _nodes;
    std::vector<GroupSpec> _groups;  // profile order, "GLOBAL" last
    std::map<std::string, std::string> _selected;
    std::map<std::string, int> _delays;
};

}  // namespace pelko::standin
