/*
 * Plays one end of a loopback TCP connection over a non-blocking socket while the code under test
 * runs on the same thread's event loop. connectTo comes first; later sends and reads go through
 * waitOnSocket, whose conditions do the socket calls themselves. Received bytes collect in
 * _buffer, from which readLine cuts lines, and _closedByPeer stays set from the end of the stream
 * until close() resets both.
 */
#include "support/scripted_engine.h"

#include "support/event_loop.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

ScriptedEngine::~ScriptedEngine() { close(); }

bool ScriptedEngine::connectTo(quint16 port, std::chrono::milliseconds limit) {
    // Drops an earlier connection with its unread bytes, so one object can connect again.
    close();
    _fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (_fd < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(_fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0) return true;
    if (errno != EINPROGRESS) return false;
    // The kernel completes the handshake against the listener's backlog, with
    // no help from the client's event loop.
    pollfd p{_fd, POLLOUT, 0};
    if (::poll(&p, 1, static_cast<int>(limit.count())) <= 0) return false;
    // The socket also turns ready when the attempt failed, so the pending socket error tells
    // success from refusal.
    int error = 0;
    socklen_t len = sizeof error;
    return ::getsockopt(_fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0;
}

bool ScriptedEngine::waitOnSocket(QSocketNotifier::Type direction, const std::function<bool()> &done,
                                  std::chrono::milliseconds limit) const {
    if (_fd < 0) return false;
    QSocketNotifier notifier(_fd, direction);
    return spinUntil(done, limit);
}

bool ScriptedEngine::receive() {
    char buf[65536];
    for (;;) {
        const auto n = ::recv(_fd, buf, sizeof buf, 0);
        if (n > 0) {
            _buffer.append(buf, size_t(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // Zero is an orderly end of stream, and an error other than EAGAIN counts as closed
            // too. EAGAIN only means the socket is drained for now.
            if (n == 0 || errno != EAGAIN) _closedByPeer = true;
            return !_closedByPeer;
        }
    }
}

bool ScriptedEngine::sendRaw(const std::string &bytes, std::chrono::milliseconds limit) {
    // Kept outside the lambda, which may run many times: after 4000 of 10000 bytes went out, the
    // next call goes on at 4000.
    size_t off = 0;
    bool broken = false;
    const auto allSent = [&] {
        while (off < bytes.size() && !broken) {
            const auto n = ::send(_fd, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
            if (n >= 0) off += size_t(n);
            else if (errno == EAGAIN) return false;  // the client has to read first
            else if (errno != EINTR) broken = true;
        }
        // Also reached when the connection broke, which ends the wait at once; the return below
        // turns that into a failure.
        return true;
    };
    return waitOnSocket(QSocketNotifier::Write, allSent, limit) && !broken;
}

std::optional<std::string> ScriptedEngine::readLine(std::chrono::milliseconds limit) {
    const auto lineEnd = [&] {
        // The buffer is searched first, so a second line that arrived together with the first
        // needs no new data.
        if (_buffer.find('\n') == std::string::npos) receive();
        return _buffer.find('\n') != std::string::npos || _closedByPeer;
    };
    if (!waitOnSocket(QSocketNotifier::Read, lineEnd, limit)) return std::nullopt;
    const auto nl = _buffer.find('\n');
    // The wait also ends on a close without a newline; the unfinished tail then stays in _buffer.
    if (nl == std::string::npos) return std::nullopt;
    std::string line = _buffer.substr(0, nl);
    _buffer.erase(0, nl + 1);
    return line;
}

bool ScriptedEngine::waitForClose(std::chrono::milliseconds limit) {
    // Bytes that arrive before the close still go into _buffer, so readLine can return them
    // afterwards.
    return waitOnSocket(
        QSocketNotifier::Read, [this] { return !receive(); }, limit);
}

void ScriptedEngine::close() {
    if (_fd >= 0) ::close(_fd);
    _fd = -1;
    _buffer.clear();
    _closedByPeer = false;
}
