/*
 * Maps a request target to a route, a route to its method, and decides whether a body's
 * Content-Type is acceptable. The three public functions keep no state and work on views of the
 * caller's text; the helpers above them check the pieces of a media type.
 */
#include "service/hub/routes.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace pelko::helper {
namespace {

// Text of nothing but spaces and tabs becomes empty.
std::string_view trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

bool isTokenChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool isToken(std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), isTokenChar); }

bool equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// A backslash takes the next character with it, so an inner quote passes only when escaped.
bool isQuotedString(std::string_view s) {
    if (s.size() < 2 || s.front() != '"' || s.back() != '"') return false;
    for (std::size_t i = 1; i + 1 < s.size(); ++i) {
        if (s[i] == '\\') ++i;
        else if (s[i] == '"') return false;
    }
    return true;
}

// Splits at the first '=', and no spaces may surround it: charset=utf-8 passes, charset = utf-8
// does not.
bool isParameter(std::string_view p) {
    const auto eq = p.find('=');
    if (eq == std::string_view::npos) return false;
    const auto value = p.substr(eq + 1);
    return isToken(p.substr(0, eq)) && (isToken(value) || isQuotedString(value));
}

}  // namespace

Route routeFor(std::string_view target) {
    if (const auto q = target.find('?'); q != std::string_view::npos) target = target.substr(0, q);
    if (!target.starts_with('/')) return Route::None;
    target.remove_prefix(1);
    // "/logs/today?x=1" gives "logs"; "//logs" gives an empty segment and so no route.
    const auto segment = target.substr(0, target.find('/'));
    if (segment == "ping") return Route::Ping;
    if (segment == "start") return Route::Start;
    if (segment == "stop") return Route::Stop;
    if (segment == "logs") return Route::Logs;
    return Route::None;
}

std::string_view methodOf(Route route) {
    switch (route) {
    case Route::Ping:
    case Route::Logs:
        return "GET";
    case Route::Start:
    case Route::Stop:
        return "POST";
    case Route::None:
        break;
    }
    // Route::None has no method, which shows as an empty view.
    return {};
}

bool isAcceptedContentType(std::optional<std::string_view> contentType) {
    if (!contentType) return true;
    std::string_view rest = *contentType;
    const auto semi = rest.find(';');
    // Without a semicolon, semi is npos and substr takes the whole text.
    const auto mediaType = trim(rest.substr(0, semi));
    const auto slash = mediaType.find('/');
    if (slash == std::string_view::npos) return false;
    const auto type = mediaType.substr(0, slash);
    const auto subtype = mediaType.substr(slash + 1);
    if (!isToken(type) || !isToken(subtype)) return false;
    // Parameters must parse as well, though their values do not matter. A
    // quoted value may hold ';', so split with the quotes in mind.
    if (semi != std::string_view::npos) {
        rest.remove_prefix(semi + 1);
        // Each pass cuts off one parameter: a="x;y";b=1 is split into a="x;y" and b=1.
        while (!rest.empty()) {
            std::size_t end = 0;
            bool quoted = false;
            for (; end < rest.size(); ++end) {
                if (rest[end] == '"') quoted = !quoted;
                else if (rest[end] == '\\' && quoted) ++end;
                else if (rest[end] == ';' && !quoted) break;
            }
            // A backslash as the last character inside quotes moves end one past the size, hence
            // the min here and below.
            const auto param = trim(rest.substr(0, std::min(end, rest.size())));
            // Empty parameters are let through, so "application/json;" is still accepted.
            if (!param.empty() && !isParameter(param)) return false;
            rest.remove_prefix(std::min(end + 1, rest.size()));
        }
    }
    return equalsNoCase(type, "application") && equalsNoCase(subtype, "json");
}

}  // namespace pelko::helper
