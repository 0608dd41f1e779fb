#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace pelko::testing {

// What a client got back through the mixed port within its time limit.
struct ProxyReply {
    std::string bytes;    // everything received, the proxy's own answers included
    bool closed = false;  // the proxy side closed before the limit
};

// One request through the mixed port at 127.0.0.1:proxyPort to a loopback target.
ProxyReply viaHttpAbsolute(std::uint16_t proxyPort, std::uint16_t targetPort, const std::string &path,
                           std::chrono::milliseconds limit);
// The same, naming the target by host (routing rules see the name).
ProxyReply viaHttpAbsoluteTo(std::uint16_t proxyPort, const std::string &host, std::uint16_t targetPort,
                             const std::string &path, std::chrono::milliseconds limit);
ProxyReply viaHttpConnect(std::uint16_t proxyPort, std::uint16_t targetPort, const std::string &path,
                          std::chrono::milliseconds limit);
ProxyReply viaSocks5(std::uint16_t proxyPort, std::uint16_t targetPort, const std::string &path,
                     std::chrono::milliseconds limit);

// The HTTP body after the origin's head, or "" when there is none.
std::string bodyOf(const std::string &bytes);

}  // namespace pelko::testing
