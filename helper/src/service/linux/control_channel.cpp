/*
 * Carries a line-based text protocol between a service and its manager over a Unix-domain stream
 * socket. ControlListener makes the socket file and accepts a connection as a ChannelSocket, which
 * ServiceChannel then uses to read the status and exchange control codes. listen() has to succeed
 * before the path is handed to the service, for the service connects to that path. Bytes read
 * beyond one line stay in the ChannelSocket for the next readLine.
 */
#include "service/linux/control_channel.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace pelko::helper::linux_host {

std::string formatStatus(const ServiceStatus &s) {
    std::ostringstream out;
    out << "status " << s.serviceType << ' ' << s.currentState << ' ' << s.controlsAccepted << ' ' << s.win32ExitCode
        << ' ' << s.serviceSpecificExitCode << ' ' << s.checkPoint << ' ' << s.waitHint;
    return out.str();
}

// Reads the numbers in the order formatStatus writes them. A missing or unreadable number gives no
// status; text after the last one is ignored.
std::optional<ServiceStatus> parseStatus(const std::string &line) {
    std::istringstream in(line);
    std::string word;
    ServiceStatus s;
    if (!(in >> word) || word != "status") return std::nullopt;
    if (!(in >> s.serviceType >> s.currentState >> s.controlsAccepted >> s.win32ExitCode >> s.serviceSpecificExitCode >>
          s.checkPoint >> s.waitHint))
        return std::nullopt;
    return s;
}

std::string describeStatus(const ServiceStatus &s) {
    static const char *const kStates[] = {"unknown", "stopped",          "start pending", "stop pending",
                                          "running", "continue pending", "pause pending", "paused"};
    // The table has eight entries, so a larger state from the peer must not index it; state 4
    // gives "running".
    const char *state = s.currentState < 8 ? kStates[s.currentState] : "unknown";
    std::ostringstream out;
    out << state << " (type " << s.serviceType << ", controls accepted " << s.controlsAccepted << ", exit code "
        << s.win32ExitCode << ", service exit code " << s.serviceSpecificExitCode << ", check point " << s.checkPoint
        << ", wait hint " << s.waitHint << ")";
    return out.str();
}

ChannelSocket::~ChannelSocket() {
    if (_fd >= 0) ::close(_fd);
}

// The source gives up its descriptor, or its destructor would close the one now held here.
ChannelSocket::ChannelSocket(ChannelSocket &&o) noexcept : _fd(o._fd), _pending(std::move(o._pending)) { o._fd = -1; }

ChannelSocket &ChannelSocket::operator=(ChannelSocket &&o) noexcept {
    if (this != &o) {
        if (_fd >= 0) ::close(_fd);
        _fd = o._fd;
        o._fd = -1;
        _pending = std::move(o._pending);
    }
    return *this;
}

std::optional<std::string> ChannelSocket::readLine(std::optional<std::chrono::milliseconds> limit) {
    // The deadline is set once, so neither interrupted calls nor bytes that trickle in extend the
    // wait.
    const auto deadline = std::chrono::steady_clock::now() + limit.value_or(std::chrono::milliseconds(0));
    for (;;) {
        // Buffered lines come first, even when the socket is closed or the limit is zero: one read
        // may have brought several.
        if (const auto nl = _pending.find('\n'); nl != std::string::npos) {
            std::string line = _pending.substr(0, nl);
            _pending.erase(0, nl + 1);
            return line;
        }
        if (_fd < 0) return std::nullopt;
        if (limit) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            // A negative timeout would make poll wait without end, so an expired deadline has to
            // return here.
            if (left.count() <= 0) return std::nullopt;
            pollfd p{_fd, POLLIN, 0};
            const int r = ::poll(&p, 1, static_cast<int>(left.count()));
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) return std::nullopt;
        }
        char buffer[256];
        const ssize_t n = ::read(_fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        _pending.append(buffer, static_cast<std::size_t>(n));
        if (_pending.size() > 4096) return std::nullopt;  // no line is that long
    }
}

bool ChannelSocket::writeLine(const std::string &line) {
    const std::string data = line + "\n";
    std::size_t done = 0;
    while (done < data.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE
        // that would end the process. A send may take part of the data, so the loop goes on from
        // what is done.
        const ssize_t n = ::send(_fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The order matters: rmdir removes an empty folder only, so the socket file has to go first.
ControlListener::~ControlListener() {
    if (_fd >= 0) ::close(_fd);
    if (!_path.empty()) ::unlink(_path.c_str());
    if (!_dir.empty()) ::rmdir(_dir.c_str());
}

std::optional<std::string> ControlListener::listen() {
    const char *tmp = std::getenv("TMPDIR");
    std::string dir = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/pelko-service-XXXXXX";
    // mkdtemp replaces the X characters in place and creates the folder with access for its owner
    // alone.
    if (::mkdtemp(dir.data()) == nullptr) return std::string("cannot create a folder: ") + std::strerror(errno);
    // Kept before the later steps, so the destructor removes the folder even when one of them
    // fails.
    _dir = dir;
    _path = _dir + "/control";
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // Equal length is refused too, because the copy below includes the terminating zero.
    if (_path.size() >= sizeof addr.sun_path) return std::string("socket path too long: ") + _path;
    std::memcpy(addr.sun_path, _path.c_str(), _path.size() + 1);
    _fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (_fd < 0) return std::string("socket: ") + std::strerror(errno);
    if (::bind(_fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(_fd, 1) != 0)
        return std::string("cannot listen on ") + _path + ": " + std::strerror(errno);
    return std::nullopt;
}

std::string ControlListener::environmentEntry() const { return std::string(kControlEnv) + "=" + _path; }

ChannelSocket ControlListener::accept(std::chrono::milliseconds limit) {
    pollfd p{_fd, POLLIN, 0};
    int r;
    do {
        r = ::poll(&p, 1, static_cast<int>(limit.count()));
    } while (r < 0 && errno == EINTR);
    if (r <= 0) return ChannelSocket();
    // A failed accept4 returns -1, which makes the ChannelSocket invalid just like a timeout.
    return ChannelSocket(::accept4(_fd, nullptr, nullptr, SOCK_CLOEXEC));
}

std::optional<ServiceStatus> ServiceChannel::readStatus(std::chrono::milliseconds limit) {
    const auto line = _socket.readLine(limit);
    return line ? parseStatus(*line) : std::nullopt;
}

std::optional<std::uint32_t> ServiceChannel::control(std::uint32_t code, std::chrono::milliseconds limit) {
    if (!_socket.writeLine("control " + std::to_string(code))) return std::nullopt;
    const auto line = _socket.readLine(limit);
    if (!line) return std::nullopt;
    std::istringstream in(*line);
    std::string word;
    std::uint32_t echoed = 0, answer = 0;
    // The answer must echo the code sent: after "control 4", "result 4 0" yields 0, while "result
    // 7 120" counts as no answer.
    if (!(in >> word >> echoed >> answer) || word != "result" || echoed != code) return std::nullopt;
    return answer;
}

}  // namespace pelko::helper::linux_host
