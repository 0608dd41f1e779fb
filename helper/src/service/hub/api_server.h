#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace pelko::helper {

class Hub;

struct ServerLimits {
    std::chrono::milliseconds idle{30000};  // per read and write; a silent peer is dropped
    std::size_t maxBody = 64 * 1024;        // larger bodies: 400 "Request body read error: ..."
    // Open connections at most, well below the process's descriptor limit.
    // At the cap a new connection takes the place of the one that has waited
    // longest for its request; with none waiting, it is closed at once.
    std::size_t maxSessions = 256;
    // Once more than half the cap is open, a connection waits this long for
    // its next request instead of `idle`.
    std::chrono::milliseconds pressuredIdle{2000};
    // After a failed accept (no descriptor left, say), the next one waits this
    // long instead of retrying at once.
    std::chrono::milliseconds acceptBackoff{100};
    // A connection refused this many times (403) is closed after the last
    // refusal: a refusal costs the service a look at the caller's processes.
    unsigned maxRefusals = 3;
    // Workers that look up callers and run their routes, and how many
    // refusals after such a look an account may cost within the window before
    // its requests are refused without one.
    unsigned callerWorkers = 4;
    unsigned refusalsPerAccount = 10;
    std::chrono::milliseconds refusalWindow{60000};
};

// The HTTP/1.1 server of the hub on 127.0.0.1, with keep-alive. The threads
// that read requests answer those that need no caller (ping, and refusals of
// a request's form) at once; the others go to the caller gate, where the
// caller is looked up and the route runs, each account's requests one after
// another, so neither a costly refusal nor a slow program file holds the
// threads that answer ping. A flood of idle connections cannot starve it: see
// ServerLimits.
class ApiServer {
public:
    ApiServer(Hub &hub, ServerLimits limits = {});
    ~ApiServer();
    ApiServer(const ApiServer &) = delete;
    ApiServer &operator=(const ApiServer &) = delete;

    // Binds 127.0.0.1:port (0: any free port); the system's text of the error
    // when it cannot.
    std::optional<std::string> bind(std::uint16_t port);
    [[nodiscard]] std::uint16_t port() const;

    // Serves on `threads` worker threads (this one among them) until stop().
    void run(unsigned threads);
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace pelko::helper
