#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "service/linux/control_channel.h"
#include "support/child_process.h"
#include "support/http_client.h"
#include "support/temp_home.h"
#include "support/tree_path.h"

namespace pelko::helper::testing {

using namespace std::chrono_literals;
using pelko::testing::HttpResponse;

// The helper as a real process under a manager played by the test: its control
// channel, its own port, and a folder for the test child's scripts and records.
class HelperUnderManager {
public:
    explicit HelperUnderManager(std::filesystem::path executable = pelko::testing::treePath(HELPER_UNDER_TEST));
    ~HelperUnderManager();

    // Starts the process and waits for its status report and its port.
    [[nodiscard]] bool start(std::optional<std::uint16_t> port = std::nullopt);

    [[nodiscard]] std::uint16_t port() const { return _port; }
    [[nodiscard]] const std::optional<linux_host::ServiceStatus> &status() const { return _status; }
    pelko::testing::ChildProcess &process() { return _process; }
    linux_host::ServiceChannel &channel() { return *_channel; }
    const pelko::testing::TempDir &childDir() const { return _childDir; }

    // One request with the usual Host header on a fresh connection.
    std::optional<HttpResponse> request(const std::string &method, const std::string &target,
                                        const std::vector<std::string> &headers = {}, const std::string &body = {});
    // POST /start of the test child (or another path) with the script key as its argument.
    std::optional<HttpResponse> startChild(const std::string &key,
                                           const std::string &path = pelko::testing::treePath(HELPER_TEST_CHILD));
    std::string logs();

    // Writes the test child's script for that key.
    void script(const std::string &key, const std::string &text) const;
    // Process ids of the children started with that key so far, oldest first.
    [[nodiscard]] std::vector<int> childPids(const std::string &key) const;
    // Waits until the child started with that key has recorded itself.
    bool waitForChild(const std::string &key, std::chrono::milliseconds limit = 5s) const;
    // Waits until the ring reads exactly this text.
    bool waitForLogs(const std::string &expected, std::chrono::milliseconds limit = 5s);

private:
    std::filesystem::path _executable;
    pelko::testing::TempDir _childDir;
    linux_host::ControlListener _listener;
    pelko::testing::ChildProcess _process;
    std::optional<linux_host::ServiceChannel> _channel;
    std::optional<linux_host::ServiceStatus> _status;
    std::uint16_t _port = 0;
};

[[nodiscard]] std::string startBody(const std::string &path, const std::string &arg);
[[nodiscard]] std::string sha256Of(const std::filesystem::path &file);
[[nodiscard]] bool isRoot();

}  // namespace pelko::helper::testing
