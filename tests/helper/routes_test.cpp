/*
 * Tests three decisions made on a request before any work is done: which route its target names,
 * whether a body's content type is acceptable, and whether it came directly over loopback. Each is
 * a plain function of its arguments, so tables of inputs and expected answers suffice and no
 * service runs.
 */
#include <gtest/gtest.h>

#include "service/hub/request_guard.h"
#include "service/hub/routes.h"

namespace pelko::helper {
namespace {

// The query is cut off before the segment is compared, so "/ping?x=/start" is still Ping. The
// comparison is exact: case counts, "%69" is not decoded, and in "//ping" the first segment is
// empty.
TEST(Routes, FirstPathSegmentAloneDecides) {
    const std::pair<const char *, Route> cases[] = {
        {"/ping", Route::Ping},
        {"/ping/", Route::Ping},
        {"/ping/more?x=1", Route::Ping},
        {"/ping?x=/start", Route::Ping},
        {"/start", Route::Start},
        {"/start/", Route::Start},
        {"/stop", Route::Stop},
        {"/stop?now", Route::Stop},
        {"/logs", Route::Logs},
        {"/logs/a/b", Route::Logs},
        {"/PING", Route::None},
        {"/pingx", Route::None},
        {"/Start", Route::None},
        {"/", Route::None},
        {"", Route::None},
        {"//ping", Route::None},
        {"/p%69ng", Route::None},
        {"ping", Route::None},
        {"*", Route::None},
        {"/?ping", Route::None},
        {"/log", Route::None},
    };
    for (const auto &[target, route] : cases) EXPECT_EQ(routeFor(target), route) << target;
}

TEST(Routes, StartBodyContentTypes) {
    // An absent header is accepted but an empty one is not, hence the optional. A semicolon inside
    // quotes does not end a parameter, and a parameter lacking its name or value spoils the whole
    // type.
    const std::pair<std::optional<std::string_view>, bool> cases[] = {
        {std::nullopt, true},
        {"application/json", true},
        {"Application/JSON", true},
        {"application/json; charset=utf-8", true},
        {"application/json;charset=\"utf-8\"", true},
        {" application/json ", true},
        {"application/json; a=\"x;y\"; b=c", true},
        {"text/plain", false},
        {"application/problem+json", false},
        {"application/jsonx", false},
        {"application", false},
        {"", false},
        {"/json", false},
        {"application/", false},
        {"application/json; charset", false},
        {"application/json; =x", false},
        {"application json", false},
        {"application/json/x", false},
    };
    for (const auto &[type, accepted] : cases)
        EXPECT_EQ(isAcceptedContentType(type), accepted) << (type ? std::string(*type) : "<absent>");
}

TEST(RequestGuard, OnlyDirectLoopbackRequestsPass) {
    struct Case {
        // No value stands for a request without a Host header, which is refused just like an empty
        // one.
        std::optional<std::string_view> host;
        bool origin;
        bool passes;
    };
    const Case cases[] = {
        {.host = "127.0.0.1:48732", .origin = false, .passes = true},
        {.host = "localhost:48732", .origin = false, .passes = true},
        {.host = "LocalHost:48732", .origin = false, .passes = true},
        {.host = "127.0.0.1:48732", .origin = true, .passes = false},      // a web page
        {.host = "evil.example:48732", .origin = false, .passes = false},  // DNS rebinding
        {.host = "127.0.0.1", .origin = false, .passes = false},
        {.host = "127.0.0.1:80", .origin = false, .passes = false},
        {.host = "127.0.0.1:048732", .origin = false, .passes = false},
        {.host = "127.0.0.2:48732", .origin = false, .passes = false},
        {.host = "[::1]:48732", .origin = false, .passes = false},
        {.host = std::nullopt, .origin = false, .passes = false},
        {.host = "", .origin = false, .passes = false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isDirectLoopbackRequest(c.host, c.origin, 48732), c.passes)
            << (c.host ? std::string(*c.host) : "<absent>") << " origin=" << c.origin;
}

}  // namespace
}  // namespace pelko::helper
