#pragma once

// A real WebDAV server for the tests: `rclone serve webdav` on a loopback port,
// serving a folder of the test with a user and a password.

#include "support/child_process.h"

#include <QString>

#include <cstdint>
#include <filesystem>
#include <string>

class RcloneWebDav {
public:
    // Empty when rclone is not installed.
    static std::string program();

    // False (reason in error()) when the server did not come up.
    bool start(const std::filesystem::path &root, const std::string &user, const std::string &password,
               const std::string &baseUrl = {});
    [[nodiscard]] const std::string &error() const { return _error; }
    [[nodiscard]] std::uint16_t port() const { return _port; }
    // http://127.0.0.1:<port> followed by the base URL.
    [[nodiscard]] QString uri() const;

private:
    pelko::testing::ChildProcess _child;
    std::uint16_t _port = 0;
    std::string _baseUrl;
    std::string _error;
};
