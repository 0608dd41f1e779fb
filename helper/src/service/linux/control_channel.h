#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "service/hub/serve_api.h"

namespace pelko::helper::linux_host {

// The service's channel to its manager on Linux: a Unix-domain stream socket
// whose path the manager passes in this environment variable. The service
// reports its status as one "status ..." line, then answers every
// "control <code>" line with "result <code> <answer>" (stop gets no answer:
// the service ends at once).
inline constexpr const char *kControlEnv = "PELKO_SERVICE_CONTROL";
using helper::kPortEnv;

inline constexpr std::uint32_t kControlStop = 1;
inline constexpr std::uint32_t kControlInterrogate = 4;
inline constexpr std::uint32_t kNoError = 0;
inline constexpr std::uint32_t kCallNotImplemented = 120;

struct ServiceStatus {
    std::uint32_t serviceType = 0;
    std::uint32_t currentState = 0;
    std::uint32_t controlsAccepted = 0;
    std::uint32_t win32ExitCode = 0;
    std::uint32_t serviceSpecificExitCode = 0;
    std::uint32_t checkPoint = 0;
    std::uint32_t waitHint = 0;
    friend bool operator==(const ServiceStatus &, const ServiceStatus &) = default;
};

inline constexpr std::uint32_t kServiceOwnProcess = 0x10;
inline constexpr std::uint32_t kServiceRunning = 4;
inline constexpr std::uint32_t kAcceptStop = 1;

[[nodiscard]] std::string formatStatus(const ServiceStatus &status);
[[nodiscard]] std::optional<ServiceStatus> parseStatus(const std::string &line);
[[nodiscard]] std::string describeStatus(const ServiceStatus &status);

// A connected channel socket read and written line by line.
class ChannelSocket {
public:
    explicit ChannelSocket(int fd = -1) : _fd(fd) {}
    ~ChannelSocket();
    ChannelSocket(ChannelSocket &&o) noexcept;
    ChannelSocket &operator=(ChannelSocket &&o) noexcept;
    ChannelSocket(const ChannelSocket &) = delete;
    ChannelSocket &operator=(const ChannelSocket &) = delete;

    [[nodiscard]] int fd() const { return _fd; }
    [[nodiscard]] bool valid() const { return _fd >= 0; }
    // One line without its line feed; none at the end of input, on failure or
    // when nothing complete arrived within the limit (no limit: wait forever).
    std::optional<std::string> readLine(std::optional<std::chrono::milliseconds> limit = std::nullopt);
    bool writeLine(const std::string &line);

private:
    int _fd = -1;
    std::string _pending;
};

// The manager's end: listens on a socket in a private folder of its own.
class ControlListener {
public:
    ControlListener() = default;
    ~ControlListener();
    ControlListener(const ControlListener &) = delete;
    ControlListener &operator=(const ControlListener &) = delete;

    // Creates the folder and the listening socket; the error text when it cannot.
    std::optional<std::string> listen();
    // "PELKO_SERVICE_CONTROL=<path>" for the service's environment.
    [[nodiscard]] std::string environmentEntry() const;
    // The service's connection, or an invalid socket when none came in time.
    ChannelSocket accept(std::chrono::milliseconds limit);

private:
    int _fd = -1;
    std::string _dir;
    std::string _path;
};

// The manager's side of one service: reads its status, sends control codes.
class ServiceChannel {
public:
    explicit ServiceChannel(ChannelSocket socket) : _socket(std::move(socket)) {}
    std::optional<ServiceStatus> readStatus(std::chrono::milliseconds limit);
    // The service's answer to the code; none when it did not answer in time
    // (as after stop, which ends the service).
    std::optional<std::uint32_t> control(std::uint32_t code, std::chrono::milliseconds limit);
    [[nodiscard]] int fd() const { return _socket.fd(); }

private:
    ChannelSocket _socket;
};

}  // namespace pelko::helper::linux_host
