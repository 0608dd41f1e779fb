/*
 * Plays the listening end of a TCP link: fill moves bytes from the accepted socket into one
 * buffer, and readLine cuts lines out of it. Sending and reading work only after a successful
 * accept. Once fill sees the stream end, _eof stops further reads until the next accept resets it,
 * while lines already buffered can still be taken.
 */
#include "support/line_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace pelko::testing {
namespace {

// Clamped because poll takes a negative timeout as no limit: a deadline 5 ms past gives 0, a mere
// check.
int remainingMs(std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

}  // namespace

LinePeer::LinePeer() {
    _listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (_listener < 0) throw std::runtime_error("socket failed");
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // Binding to port 0 lets the kernel pick a free one, so getsockname has to follow bind to
    // learn it. The listener is closed by hand on failure because a throwing constructor runs no
    // destructor.
    if (::bind(_listener, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(_listener, 4) != 0 ||
        ::getsockname(_listener, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
        ::close(_listener);
        throw std::runtime_error("cannot listen on loopback");
    }
    _port = ntohs(a.sin_port);
}

LinePeer::~LinePeer() {
    closeConnection();
    if (_listener >= 0) ::close(_listener);
}

bool LinePeer::accept(std::chrono::milliseconds limit) {
    closeConnection();
    pollfd p{_listener, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(limit.count())) <= 0) return false;
    _conn = ::accept4(_listener, nullptr, nullptr, SOCK_CLOEXEC);
    // Left in place, an earlier partner's half line would be glued to the new one's first.
    _buffer.clear();
    _eof = false;
    return _conn >= 0;
}

bool LinePeer::sendRaw(const std::string &bytes) {
    if (_conn < 0) return false;
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a vanished peer into an error return instead of a SIGPIPE that would
        // end the test process.
        const auto n = ::send(_conn, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

bool LinePeer::sendLine(const std::string &line) { return sendRaw(line + "\n"); }

bool LinePeer::fill(std::chrono::steady_clock::time_point deadline) {
    if (_conn < 0 || _eof) return false;
    pollfd p{_conn, POLLIN, 0};
    const int r = ::poll(&p, 1, remainingMs(deadline));
    if (r <= 0) return false;
    char buf[65536];
    const auto n = ::recv(_conn, buf, sizeof buf, 0);
    if (n <= 0) {
        _eof = true;
        return false;
    }
    _buffer.append(buf, static_cast<std::size_t>(n));
    return true;
}

std::optional<std::string> LinePeer::readLine(std::chrono::milliseconds limit) {
    // Fixed once, so bytes trickling in without a line break can't stretch the limit.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (auto nl = _buffer.find('\n'); nl != std::string::npos) {
            std::string line = _buffer.substr(0, nl);
            _buffer.erase(0, nl + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return line;
        }
        if (!fill(deadline)) return std::nullopt;
    }
}

bool LinePeer::waitForClose(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!_eof) {
        if (_conn < 0) return true;
        // fill returns false both on a timeout and at the end of the stream; _eof tells them
        // apart.
        if (!fill(deadline) && !_eof) return false;
        _buffer.clear();
    }
    return true;
}

void LinePeer::closeConnection() {
    if (_conn >= 0) ::close(_conn);
    _conn = -1;
}

}  // namespace pelko::testing
