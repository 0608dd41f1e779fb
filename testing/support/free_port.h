#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace pelko::testing {

// A TCP port on the given loopback address that was free a moment ago. For
// peers whose port must be chosen before they start. It lies below the
// kernel's ephemeral range, so no outgoing connection on the machine takes it
// meanwhile, and one process never gets the same port twice in a row.
[[nodiscard]] std::uint16_t freeLoopbackPort(const std::string &address = "127.0.0.1");

// True once a TCP connect to address:port succeeds, false when the limit passes.
[[nodiscard]] bool waitForPort(std::uint16_t port, std::chrono::milliseconds limit,
                               const std::string &address = "127.0.0.1");

}  // namespace pelko::testing
