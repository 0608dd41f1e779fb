#pragma once

#include "asio.h"

#include <cstdint>
#include <optional>
#include <string>

namespace pelko::standin {

enum class InboundKind { Socks5, Connect, Http };

// What a client of the mixed port asked for.
struct Inbound {
    InboundKind kind = InboundKind::Http;
    std::string host;
    std::uint16_t port = 0;
    std::string forward;   // bytes for the target before relaying starts
    std::string typeName;  // "Socks5", "HTTPConnect" or "HTTP"
};

// Reads the client's opening: a SOCKS5 greeting and request (the method choice
// is answered here), or an HTTP request head, CONNECT or absolute-URI. None when
// the client left or asked for something the port does not serve, which has
// then been answered already.
[[nodiscard]] awaitable<std::optional<Inbound>> readInbound(tcp::socket &client);

}  // namespace pelko::standin
