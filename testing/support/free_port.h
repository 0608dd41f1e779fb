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

// A loopback port where nobody listens, for as long as the object lives: a
// socket bound to it without listening keeps every other process of a busy
// parallel run off it, and a connect to it is refused. A port that was merely
// free a moment ago may be listening again by the time the test looks.
class RefusingPort {
public:
    explicit RefusingPort(const std::string &address = "127.0.0.1");
    ~RefusingPort();
    RefusingPort(const RefusingPort &) = delete;
    RefusingPort &operator=(const RefusingPort &) = delete;

    [[nodiscard]] std::uint16_t port() const { return _port; }

private:
    int _fd = -1;
    std::uint16_t _port = 0;
};

// True once a TCP connect to address:port succeeds, false when the limit passes.
[[nodiscard]] bool waitForPort(std::uint16_t port, std::chrono::milliseconds limit,
                               const std::string &address = "127.0.0.1");

}  // namespace pelko::testing
