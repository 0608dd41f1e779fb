#pragma once

#include "asio.h"
#include "proxy_context.h"

#include <memory>
#include <string>

namespace pelko::standin {

// The engine's mixed inbound on 127.0.0.1: HTTP CONNECT, absolute-URI HTTP and
// SOCKS5 without authentication on one port. Every connection is routed, dialled
// through the chosen node's behaviour, tracked and counted.
class MixedPort {
public:
    MixedPort(asio::io_context &io, ProxyContext &context) : _io(io), _context(context) {}
    ~MixedPort() { close(); }
    MixedPort(const MixedPort &) = delete;
    MixedPort &operator=(const MixedPort &) = delete;

    // "" when listening, else the reason.
    std::string open(int port);
    void close();
    [[nodiscard]] bool isOpen() const { return _acceptor != nullptr; }
    [[nodiscard]] int port() const { return _port; }

private:
    awaitable<void> acceptLoop(std::shared_ptr<tcp::acceptor> acceptor);
    awaitable<void> session(std::shared_ptr<tcp::socket> client);

    asio::io_context &_io;
    ProxyContext &_context;
    std::shared_ptr<tcp::acceptor> _acceptor;
    int _port = 0;
};

}  // namespace pelko::standin
