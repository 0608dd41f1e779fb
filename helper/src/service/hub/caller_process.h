#pragma once

#include <cstdint>

namespace pelko::helper {

// One end of a TCP connection: IPv4 address in host byte order and port.
struct TcpEndpoint {
    std::uint32_t address = 0;
    std::uint16_t port = 0;
};

// True when the process on the other end of the connection runs the client
// executable that sits next to this service's own executable, or runs with the
// highest rights (root, SYSTEM). Looked up afresh for every request.
[[nodiscard]] bool isTrustedCaller(TcpEndpoint peer, TcpEndpoint local);

}  // namespace pelko::helper
