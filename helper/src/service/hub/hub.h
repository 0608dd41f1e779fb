#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "service/hub/caller_process.h"
#include "service/hub/child_slot.h"
#include "service/hub/log_ring.h"

namespace pelko::helper {

struct HubRequest {
    std::string_view method;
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
    std::string allow;  // the Allow header of a 405
    friend bool operator==(const HubReply &, const HubReply &) = default;
};

inline constexpr std::string_view kTextContentType = "text/plain; charset=utf-8";
inline constexpr std::string_view kLogsContentType = "text/plain";

// The routes of the service: ping, start, stop and logs, with the one engine
// digest this build accepts. Holds the engine child and its log ring, and the
// account that started it: only that account (or root) may stop it, read its
// lines or, while it runs, replace it.
class Hub {
public:
    explicit Hub(std::string expectedDigest);
    Hub(const Hub &) = delete;
    Hub &operator=(const Hub &) = delete;

    // The answers that need neither the caller nor the engine: refusals of the
    // request's form (origin, route, method, content type) and the ping. None
    // when the route has to run.
    [[nodiscard]] std::optional<HubReply> screen(const HubRequest &request) const;
    // A screened request's route to its end on the calling thread, for the
    // caller looked up (none: refused): start (copies and hashes a file, waits
    // for the system), stop (waits for the system) or logs.
    HubReply run(const HubRequest &request, const std::optional<Caller> &caller);

    [[nodiscard]] const std::string &expectedDigest() const { return _expectedDigest; }
    [[nodiscard]] std::string refusalText(const std::string &computedDigest) const;

private:
    HubReply start(const HubRequest &request, const Caller &caller);
    HubReply stop(const Caller &caller);
    HubReply logs(const Caller &caller);
    // Root, or the account that started the engine (anybody before a start).
    [[nodiscard]] bool mayControl(const Caller &caller) const;
    // Root, the account that started the engine, or anybody once it has ended.
    [[nodiscard]] bool mayReplace(const Caller &caller);

    std::string _expectedDigest;
    LogRing _ring;
    ChildSlot _child{_ring};
    // Held across a start's or a stop's decision and its work, so a stop
    // allowed for one starter never ends the engine of the next, and a start
    // never replaces an engine that another account started meanwhile.
    std::mutex _engineMutex;
    mutable std::mutex _starterMutex;
    std::optional<std::string> _starter;  // account of the last start that reached the engine
};

}  // namespace pelko::helper
