#pragma once

#include "asio.h"
#include "op_guard.h"
#include "proxy_table.h"

#include <cstdint>
#include <memory>
#include <string>

namespace pelko::standin {

struct DialOutcome {
    enum class Kind { Connected, Failed, Hold };
    Kind kind = Kind::Failed;
    std::shared_ptr<tcp::socket> socket;  // Connected
    std::string phase;                    // Failed: "dial"
    std::string err;                      // Failed: "rejected", "connect_failed", "dns_failed", "timeout", "blocked"
    std::int64_t freezeAfter = -1;        // Connected through a frozen node: bytes it lets through
};

// Opens the connection to host:port the way the resolved node behaves: DIRECT and
// ok nodes connect straight to the target (the stand-in has no real proxy
// protocol), slow ones wait first, dead and blocked ones fail, blackhole and
// silent ones accept and never deliver (Hold). The guard, when given, ends
// every wait at its deadline.
[[nodiscard]] awaitable<DialOutcome> dialThrough(const Resolved &via, bool blocked, std::string host,
                                                 std::uint16_t port, std::shared_ptr<OpGuard> guard);

}  // namespace pelko::standin
