#pragma once

#include <cstdint>

namespace pelko::helper {

class Hub;

inline constexpr std::uint16_t kApiPort = 48732;

// Binds 127.0.0.1:port and serves the hub on one worker per logical processor
// until the process ends. A port that cannot be bound is fatal: the message goes
// to standard error and the process aborts at once.
void serveApi(Hub &hub, std::uint16_t port);

}  // namespace pelko::helper
