#include "support/free_port.h"
#include "support/wait_until.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <stdexcept>
#include <utility>

namespace pelko::testing {
namespace {

sockaddr_in loopback(const std::string &address, std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    if (::inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1)
        throw std::invalid_argument("not an IPv4 address: " + address);
    return a;
}

// The kernel's own choices (a bind to port 0, the source port of every
// outgoing connection on the machine) come from this range: a port picked
// there and released may be taken by any connection before the peer that was
// meant to listen on it binds it, which a busy parallel test run does.
std::pair<unsigned, unsigned> ephemeralRange() {
    std::ifstream f("/proc/sys/net/ipv4/ip_local_port_range");
    unsigned low = 0;
    unsigned high = 0;
    if (!(f >> low >> high)) return {0, 0};
    return {low, high};
}

// Where this process starts walking its ports: programs that run side by side
// start far apart.
unsigned startOffset() {
    const auto now = static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
    return static_cast<unsigned>(::getpid()) * 2654435761u ^ now;
}

// Whether a listener could bind the port now (no reuse of a port that still
// has connections lingering on it).
bool bindable(const std::string &address, std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const auto a = loopback(address, port);
    const bool ok = ::bind(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

std::uint16_t freeLoopbackPort(const std::string &address) {
    const auto [low, high] = ephemeralRange();
    (void)high;
    // Below the range, when there is room for a few thousand ports above the
    // privileged ones; else the kernel's choice as before.
    if (low > 1024 + 4096) {
        const unsigned span = std::min(16384u, low - 1024);
        static std::atomic<unsigned> next{startOffset()};
        for (unsigned tries = 0; tries < span; ++tries) {
            const auto port = static_cast<std::uint16_t>(low - 1 - next.fetch_add(1) % span);
            if (bindable(address, port)) return port;
        }
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket failed");
    auto a = loopback(address, 0);
    socklen_t len = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
        ::close(fd);
        throw std::runtime_error("cannot bind a loopback port");
    }
    ::close(fd);
    return ntohs(a.sin_port);
}

bool waitForPort(std::uint16_t port, std::chrono::milliseconds limit, const std::string &address) {
    const auto a = loopback(address, port);
    const auto answers = [&a] {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        const bool ok = ::connect(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) == 0;
        ::close(fd);
        return ok;
    };
    return waitUntil(answers, limit, std::chrono::milliseconds(20));
}

RefusingPort::RefusingPort(const std::string &address) : _fd(::socket(AF_INET, SOCK_STREAM, 0)) {
    if (_fd < 0) throw std::runtime_error("no socket for a refusing port");
    sockaddr_in a = loopback(address, 0);
    socklen_t size = sizeof a;
    if (::bind(_fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) != 0 ||
        ::getsockname(_fd, reinterpret_cast<sockaddr *>(&a), &size) != 0) {
        ::close(_fd);
        throw std::runtime_error("cannot bind a refusing port on " + address);
    }
    _port = ntohs(a.sin_port);
}

RefusingPort::~RefusingPort() { ::close(_fd); }

}  // namespace pelko::testing
