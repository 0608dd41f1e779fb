/*
 * Plays the engine's end of a loopback TCP connection on a non-blocking socket. Whenever a call
 * has to wait, it goes through pumpUntil, which turns the Qt event loop so that the client can
 * make progress. connectTo comes first; received bytes then collect in _buffer until readLine
 * takes them out line by line, and close drops what is left.
 */
#include "scripted_engine.h"

#include <QCoreApplication>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

bool pumpUntil(const std::function<bool()> &done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

ScriptedEngine::~ScriptedEngine() { close(); }

bool ScriptedEngine::connectTo(quint16 port) {
    close();
    _fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(_fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 && errno != EINPROGRESS) return false;
    // Let the client accept it.
    pumpUntil([] { return false; }, std::chrono::milliseconds(50));
    return true;
}

bool ScriptedEngine::sendRaw(const std::string &bytes) {
    size_t off = 0;
    while (off < bytes.size()) {
        const auto n = ::send(_fd, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno != EAGAIN) return false;
            // A full socket buffer drains only when the client reads, and the client runs on this
            // thread, so the loop must turn before the next try.
            pumpUntil([] { return false; }, std::chrono::milliseconds(5));
            continue;
        }
        off += size_t(n);
    }
    return true;
}

// Bytes after the newline stay for the next call: "a\nb" yields "a" and keeps "b". On a timeout
// the result is nullopt and a partial line stays buffered.
std::optional<std::string> ScriptedEngine::readLine(std::chrono::milliseconds limit) {
    std::optional<std::string> line;
    pumpUntil(
        [&] {
            char buf[65536];
            const auto n = ::recv(_fd, buf, sizeof buf, 0);
            if (n > 0) _buffer.append(buf, size_t(n));
            const auto nl = _buffer.find('\n');
            if (nl == std::string::npos) return false;
            line = _buffer.substr(0, nl);
            _buffer.erase(0, nl + 1);
            return true;
        },
        limit);
    return line;
}

bool ScriptedEngine::waitForClose(std::chrono::milliseconds limit) {
    return pumpUntil(
        [&] {
            char buf[4096];
            const auto n = ::recv(_fd, buf, sizeof buf, 0);
            if (n > 0) _buffer.append(buf, size_t(n));
            // Zero is an orderly close; an error other than EAGAIN, such as a reset, counts as
            // closed too.
            return n == 0 || (n < 0 && errno != EAGAIN);
        },
        limit);
}

void ScriptedEngine::close() {
    if (_fd >= 0) ::close(_fd);
    _fd = -1;
    _buffer.clear();
}
