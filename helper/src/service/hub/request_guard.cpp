/*
 * Accepts a request only if it has no Origin and its Host names the loopback by address or as
 * localhost, with the port given.
 */
#include "service/hub/request_guard.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace pelko::helper {
namespace {

bool equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

bool isDirectLoopbackRequest(std::optional<std::string_view> host, bool hasOrigin, std::uint16_t port) {
    if (hasOrigin || !host) return false;
    // A Host without a port is refused, even for port 80.
    const auto colon = host->rfind(':');
    if (colon == std::string_view::npos) return false;
    const auto name = host->substr(0, colon);
    const auto portText = host->substr(colon + 1);
    char expected[8] = {};
    const auto [end, ec] = std::to_chars(expected, expected + sizeof expected, port);
    // Compared as text, so for port 8080 "08080" does not match, though its number is equal.
    if (ec != std::errc() || portText != std::string_view(expected, static_cast<std::size_t>(end - expected)))
        return false;
    return name == "127.0.0.1" || equalsNoCase(name, "localhost");
}

}  // namespace pelko::helper
