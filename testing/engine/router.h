#pragma once

#include <string>
#include <vector>

namespace pelko::standin {

struct RouteChoice {
    std::string target;   // a group, a node, "DIRECT" or "REJECT"
    std::string rule;     // the rule type that matched, "Match" when none did
    std::string payload;  // the rule's payload
};

// Picks the outbound for one connection. Rule mode knows the host-name and
// IPv4 rules (DOMAIN, DOMAIN-SUFFIX, DOMAIN-KEYWORD, IP-CIDR, MATCH); other
// rule types never match, and no match goes DIRECT.
[[nodiscard]] RouteChoice route(const std::string &mode, const std::vector<std::string> &rules,
                                const std::string &host);

}  // namespace pelko::standin
