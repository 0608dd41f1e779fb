#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "service/hub/child_slot.h"
#include "service/hub/log_ring.h"

namespace pelko::helper {

struct HubRequest {
    std::string_view target;
    std::optional<std::string_view> host;
    bool hasOrigin = false;
    std::optional<std::string_view> contentType;
    std::string_view body;
    std::uint16_t localPort = 0;  // the port the request came in on
};

struct HubReply {
    int status = 200;
    std::string contentType;
    std::string body;
    friend bool operator==(const HubReply &, const HubReply &) = default;
};

// Whether the process on the other end may start, stop or read the engine.
using CallerCheck = std::function<bool()>;

inline constexpr std::string_view kTextContentType = "text/plain; charset=utf-8";
inline constexpr std::string_view kLogsContentType = "text/plain";

// The routes of the service: ping, start, stop and logs, with the one engine
// digest this build accepts. Holds the engine child and its log ring.
class Hub {
public:
    explicit Hub(std::string expectedDigest);
    Hub(const Hub &) = delete;
    Hub &operator=(const Hub &) = delete;

    // Runs the route to its end on the calling thread (start and stop wait for
    // the operating system).
    HubReply handle(const HubRequest &request, const CallerCheck &callerTrusted);

    [[nodiscard]] const std::string &expectedDigest() const { return _expectedDigest; }
    [[nodiscard]] std::string refusalText(const std::string &computedDigest) const;

private:
    HubReply start(const HubRequest &request);

    std::string _expectedDigest;
    LogRing _ring;
    ChildSlot _child{_ring};
};

}  // namespace pelko::helper
