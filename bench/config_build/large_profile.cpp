/*
 * Builds a synthetic client configuration as one JSON value: proxies first, then groups that name
 * them, then rules that name the groups, so the name patterns have to match across the three. All
 * content follows from the indexes and the options, so equal options give equal profiles.
 */
#include "large_profile.h"

#include <algorithm>

Json largeProfile(const LargeProfileOptions &options) {
    Json proxies = Json::array();
    // Must be at least 1, as the member index below is taken modulo it.
    const int count = options.proxies;
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        proxies.push_back(Json{{"name", "node-" + n + " HK"},
                               {"type", i % 2 ? "ss" : "vmess"},
                               {"server", "srv" + n + ".example.net"},
                               {"port", 10'000 + i},
                               {"cipher", "aes-128-gcm"},
                               {"password", "pw-" + n},
                               {"udp", true},
                               {"ws-opts", {{"path", "/ws"}, {"headers", {{"Host", "cdn.example.net"}}}}}});
    }
    Json groups = Json::array();
    const int groupCount = std::max(1, count / 50);
    for (int g = 0; g < groupCount; ++g) {
        Json members = Json::array();
        // The modulo matters only below 50 proxies, where the single group repeats members: with
        // 20, node-0 appears at m = 0, 20 and 40.
        for (int m = 0; m < 50; ++m) members.push_back("node-" + std::to_string((g * 50 + m) % count) + " HK");
        Json group{{"name", "group-" + std::to_string(g)},
                   {"type", g % 3 ? "select" : "url-test"},
                   {"proxies", members},
                   {"url", options.testUrl}};
        if (options.interval) group["interval"] = 300;
        groups.push_back(std::move(group));
    }
    Json rules = Json::array();
    // One rule short of three per proxy, as the catch-all MATCH comes last: 1,000 proxies give
    // 2,999 + 1 = 3,000 rules.
    for (int r = 0; r < 3 * count - 1; ++r)
        rules.push_back("DOMAIN-SUFFIX,site" + std::to_string(r) + ".example.com,group-" +
                        std::to_string(r % groupCount));
    rules.push_back("MATCH,group-0");
    return Json{{"mixed-port", 7890},
                {"mode", "rule"},
                {"dns", {{"enable", true}, {"nameserver", {"https://doh.example/dns-query"}}}},
                {"proxies", std::move(proxies)},
                {"proxy-groups", std::move(groups)},
                {"proxy-providers", {{"p", {{"type", "http"}, {"url", "https://sub.example/p"}}}}},
                {"rules", std::move(rules)}};
}
