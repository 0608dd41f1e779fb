#pragma once

#include "support/child_process.h"
#include "support/line_peer.h"
#include "support/temp_home.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace pelko::testing {

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

// A loopback HTTP server the proxied requests and delay tests reach:
// "/hello" answers "hello", "/bytes/<n>" answers n bytes of 'x'.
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
    std::atomic<bool> _ended{false};
    std::thread _thread;
    std::uint16_t _port = 0;
};

// The stand-in engine as a child process, linked to a scripted peer that plays
// the client's side of the engine link.
class EngineHarness {
public:
    EngineHarness();

    // The profile used by most tests: nodes of every behaviour, a selector, a
    // URL test and a fallback group, rules that send "direct.test" DIRECT.
    [[nodiscard]] std::string standardProfile() const;

    // Starts the engine and takes its connection; false when either fails.
    bool start();
    // initClash and setupConfig with the given profile (written as config.yaml).
    void initAndSetup(const std::string &profileYaml, const Json &selectedMap = Json::object());

    // Sends one request and waits for the reply with its id; events seen on the
    // way are kept. None when no reply arrives within the limit.
    std::optional<Json> call(const std::string &method, const Json &data = nullptr,
                             std::chrono::milliseconds limit = 5s);
    // The same for requests with parameters: the record goes as JSON text.
    std::optional<Json> callWith(const std::string &method, const Json &params, std::chrono::milliseconds limit = 5s);
    // Waits for an event of the type that satisfies the test.
    std::optional<Json> waitForEvent(const std::string &type, const std::function<bool(const Json &)> &test,
                                     std::chrono::milliseconds limit = 3s);

    void writeControl(const Json &control) const;

    TempDir dir;
    OriginServer origin;
    LinePeer peer;
    ChildProcess engine;
    std::uint16_t mixedPort = 0;
    std::vector<Json> events;           // data objects of the event lines, in order
    std::vector<std::string> eventIds;  // the "id" of each of them

private:
    void keepEvent(const Json &line);
    int _next = 0;
};

}  // namespace pelko::testing
