#pragma once

// An HTTP/1.1 server on 127.0.0.1 that answers from a thread of its own with
// bodies it never holds: a fast one of any length (gigabytes cost it one small
// buffer) or one that drips a few bytes at a time. Its memory stays out of a
// test that measures the client's, and a busy client event loop does not slow
// it down. It counts what it managed to send, so a test sees how much the
// client took in before it stopped reading.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pelko::testing {

struct StreamedAnswer {
    int status = 200;
    std::int64_t bytes = 0;              // of the body, all the same byte
    bool announce = true;                // a Content-Length; without it the connection closes at the end
    std::int64_t piece = 64 * 1024;      // bytes per write
    std::chrono::milliseconds pause{0};  // between writes
};

class StreamingServer {
public:
    // Asked for every request by its method ("GET", "MKCOL", ...).
    using Plan = std::function<StreamedAnswer(const std::string &method)>;
    explicit StreamingServer(Plan plan);
    ~StreamingServer();
    StreamingServer(const StreamingServer &) = delete;
    StreamingServer &operator=(const StreamingServer &) = delete;

    [[nodiscard]] std::uint16_t port() const { return _port; }
    [[nodiscard]] std::string base() const { return "http://127.0.0.1:" + std::to_string(_port); }
    // Body bytes written into sockets so far.
    [[nodiscard]] std::int64_t sent() const { return _sent.load(); }

private:
    void acceptLoop();
    void serve(int fd);

    Plan _plan;
    int _listen = -1;
    std::uint16_t _port = 0;
    std::atomic<bool> _stop{false};
    std::atomic<std::int64_t> _sent{0};
    std::mutex _mutex;
    std::vector<int> _open;  // connections, shut down when the server ends
    std::vector<std::thread> _threads;
    std::thread _acceptor;
};

}  // namespace pelko::testing
