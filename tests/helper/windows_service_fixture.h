#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/http_client.h"
#include "wine_prefix.h"

namespace pelko::helper::testing {

using namespace std::chrono_literals;

// The Windows build of the service installed in a private Wine machine, as the
// client installs it: created with sc, started with net start, and beside it
// the test child, the caller under the client's name (PelkoClient.exe) and the
// same caller under another name. The service takes its port from the system
// environment, so runs of this test beside each other do not collide.
class WindowsServiceMachine {
public:
    static constexpr const char *kServiceName = "PelkoClientHelperService";

    WindowsServiceMachine();

    // Creates the machine and installs the service; the reason when that fails.
    [[nodiscard]] std::optional<std::string> install();
    // Starts the service when its port does not answer; the reason when it
    // still does not answer afterwards.
    [[nodiscard]] std::optional<std::string> ensureRunning();

    WinePrefix &wine() { return _wine; }
    [[nodiscard]] std::uint16_t port() const { return _port; }

    [[nodiscard]] std::filesystem::path serviceDir() const { return _wine.files() / "service"; }
    [[nodiscard]] std::filesystem::path serviceProgram() const;
    [[nodiscard]] std::filesystem::path child() const;
    [[nodiscard]] std::filesystem::path client() const;
    // The caller next to the service under another name.
    [[nodiscard]] std::filesystem::path otherProgram() const;
    // The caller under the client's name in another folder.
    [[nodiscard]] std::filesystem::path clientElsewhere() const;
    // The test child with one byte more.
    [[nodiscard]] std::filesystem::path alteredChild() const;

    // One request from this (Linux) process with the usual Host header.
    std::optional<pelko::testing::HttpResponse> request(const std::string &method, const std::string &target,
                                                        const std::vector<std::string> &headers = {},
                                                        const std::string &body = {});
    // A request by one of the Windows callers: "<status>\n<body>", or what went wrong.
    std::string call(const std::filesystem::path &caller, const std::string &method, const std::string &target,
                     const std::string &body = {});
    // The body of a start request for this program and argument.
    [[nodiscard]] static std::string startBody(const std::filesystem::path &program, const std::string &arg);

private:
    WinePrefix _wine;
    std::uint16_t _port = 0;
    int _bodies = 0;
};

}  // namespace pelko::helper::testing
