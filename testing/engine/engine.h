#pragma once

#include "asio.h"
#include "connections.h"
#include "delay_test.h"
#include "link.h"
#include "mixed_port.h"
#include "profile.h"
#include "providers.h"
#include "proxy_context.h"
#include "proxy_table.h"
#include "scheduler_policy.h"

#include <filesystem>
#include <optional>
#include <string>

namespace pelko::standin {

// The stand-in engine: answers every request of the link, pushes log and
// request events, and runs the mixed port over the loaded profile.
class Engine final : public ProxyContext {
public:
    explicit Engine(asio::io_context &io);

    // Dials the client; false (reason on standard error) when that fails.
    bool connect(std::uint16_t port);
    [[nodiscard]] int exitCode() const { return _exitCode; }

    // ProxyContext
    RouteDecision decide(const std::string &host) override;
    RouteDecision decideFor(const std::string &proxyName) override;
    ConnectionTable &connections() override { return _connections; }
    void log(const std::string &level, const std::string &payload) override;
    void connectionOpened(const Connection &c) override;

private:
    void handleLine(std::string line);
    void dispatch(const std::string &method, const std::string &id, const Json &data);
    void reply(const std::string &method, const std::string &id, Json data, int code = 0);
    void event(const std::string &type, Json data);

    std::string setupConfig(const Json &params);
    std::string updateConfig(const Json &params);
    std::string applyMixedPort(int port);
    void startListener(const std::string &id);
    void startTraffic();
    void runTest(const std::string &method, const std::string &id, const Json &params, bool probe);
    awaitable<void> testTask(std::string method, std::string id, TestRequest req, bool probe);
    std::string deleteFile(const std::string &path);
    void startHealthChecks();
    awaitable<void> healthCheck(std::string member, std::string url, int intervalS, std::uint64_t epoch);

    asio::io_context &_io;
    Link _link;
    MixedPort _mixed;
    ProxyTable _table;
    ConnectionTable _connections;
    Providers _providers;
    SchedulerPolicy _policy;
    asio::steady_timer _trafficTimer;
    std::optional<Profile> _profile;
    std::filesystem::path _homeDir;
    std::string _configSha256;
    std::string _mode = "rule";
    std::string _logLevel = "info";
    std::string _testUrl;
    int _mixedPort = 0;
    std::int64_t _proxiesReads = 0;  // getProxies answers since the last setupConfig
    bool _initialised = false;
    bool _logging = false;
    bool _listening = false;  // wanted by startListener, whatever the fault mode does
    std::uint64_t _listenerEpoch = 0;
    std::uint64_t _healthEpoch = 0;  // moves on with every loaded configuration
    int _exitCode = 0;
};

}  // namespace pelko::standin
