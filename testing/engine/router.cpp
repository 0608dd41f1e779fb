/*
 * Turns a mode, a list of rule lines and a host into one routing choice. The direct and global
 * modes return before the rules are read; otherwise the lines are tried in order and the first
 * match wins, so their order matters.
 */
#include "router.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <sstream>

namespace pelko::standin {
namespace {

// Empty fields between commas are kept so that positions hold: "a, b ,,c" gives "a", "b", "" and
// "c".
std::vector<std::string> splitComma(const std::string &line) {
    std::vector<std::string> parts;
    std::stringstream in(line);
    std::string part;
    while (std::getline(in, part, ',')) {
        const auto b = part.find_first_not_of(' ');
        const auto e = part.find_last_not_of(' ');
        parts.push_back(b == std::string::npos ? std::string() : part.substr(b, e - b + 1));
    }
    return parts;
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Compares IPv4 literals only: a host name fails to parse and does not match, since nothing is
// resolved here.
bool inCidr(const std::string &host, const std::string &cidr) {
    const auto slash = cidr.find('/');
    in_addr h{}, net{};
    if (slash == std::string::npos || ::inet_pton(AF_INET, host.c_str(), &h) != 1 ||
        ::inet_pton(AF_INET, cidr.substr(0, slash).c_str(), &net) != 1)
        return false;
    int bits = 0;
    try {
        bits = std::stoi(cidr.substr(slash + 1));
    } catch (...) {
        return false;
    }
    if (bits < 0 || bits > 32) return false;
    // Shifting a 32-bit value by 32 is undefined, so /0 gets its own case and matches every IPv4
    // address; /24 gives 0xFFFFFF00.
    const std::uint32_t mask = bits == 0 ? 0 : ~std::uint32_t(0) << (32 - bits);
    return (ntohl(h.s_addr) & mask) == (ntohl(net.s_addr) & mask);
}

}  // namespace

RouteChoice route(const std::string &mode, const std::vector<std::string> &rules, const std::string &host) {
    if (mode == "direct") return {"DIRECT", "Direct", ""};
    if (mode == "global") return {"GLOBAL", "Global", ""};
    const auto h = lower(host);
    for (const auto &line : rules) {
        auto p = splitComma(line);
        // Tested before the three-field check, because this rule has its target in the second
        // field.
        if (p.size() >= 2 && (p[0] == "MATCH" || p[0] == "FINAL")) return {p[1], "Match", ""};
        if (p.size() < 3) continue;
        const auto v = lower(p[1]);
        bool hit = false;
        if (p[0] == "DOMAIN") hit = h == v;
        else if (p[0] == "DOMAIN-SUFFIX") hit = h == v || (h.size() > v.size() && h.ends_with("." + v));
        else if (p[0] == "DOMAIN-KEYWORD") hit = h.find(v) != std::string::npos;
        else if (p[0] == "IP-CIDR") hit = inCidr(h, v);
        if (hit) return {p[2], p[0], p[1]};
    }
    return {"DIRECT", "Match", ""};
}

}  // namespace pelko::standin
