#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace pelko::testing {

// A loopback HTTP origin for proxied requests and delay tests, served from its
// own thread: "/hello" answers "hello", "/bytes/<n>" answers n bytes of 'x'.
class OriginServer {
public:
    OriginServer();
    ~OriginServer();
    OriginServer(const OriginServer &) = delete;
    OriginServer &operator=(const OriginServer &) = delete;

    [[nodiscard]] std::uint16_t port() const { return _port; }
    [[nodiscard]] std::string url(const std::string &path) const {
        return "http://127.0.0.1:" + std::to_string(_port) + path;
    }

private:
    std::unique_ptr<httplib::Server> _server;
    std::thread _thread;
    std::atomic<bool> _served{false};  // the serving thread has returned (listening failed)
    std::uint16_t _port = 0;
};

}  // namespace pelko::testing
