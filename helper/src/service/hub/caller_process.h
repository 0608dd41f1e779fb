#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pelko::helper {

// One end of a TCP connection: IPv4 address in host byte order and port.
struct TcpEndpoint {
    std::uint32_t address = 0;
    std::uint16_t port = 0;
};

// Who is on the other end of a connection, as far as the system tells.
struct Caller {
    // The account that owns the caller's socket: a uid in decimal on Linux, a
    // SID in its text form on Windows. Compared, never shown.
    std::string account;
    // Root or SYSTEM.
    bool privileged = false;
    friend bool operator==(const Caller &, const Caller &) = default;
};

// The caller, when it may start, stop or read the engine: its socket belongs
// to root (SYSTEM), or to an account whose processes that hold the socket all
// run the client executable that sits next to this service's own executable.
// None for anybody else. Looked up afresh for every request, the cheapest
// refusals first.
[[nodiscard]] std::optional<Caller> trustedCaller(TcpEndpoint peer, TcpEndpoint local);

}  // namespace pelko::helper
