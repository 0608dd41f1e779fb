/*
 * Answers HTTP requests with bodies made by resending one 64 KiB block, using an acceptor thread
 * and one more thread per connection. Each connection thread loops over reading a request, asking
 * the plan for an answer and writing it out. _mutex guards the list of open sockets, while _stop
 * and _sent are atomics shared between the threads. The destructor sets _stop, shuts the sockets
 * down to wake blocked calls, and then joins.
 */
#include "support/streaming_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <sstream>

namespace pelko::testing {

StreamingServer::StreamingServer(Plan plan) : _plan(std::move(plan)) {
    _listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    ::setsockopt(_listen, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    // The port stays 0, so the kernel picks a free one and getsockname below reads it back. If
    // bind or listen fails, port() gives 0 and no acceptor runs.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(_listen, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(_listen, 16) != 0)
        return;
    socklen_t length = sizeof address;
    ::getsockname(_listen, reinterpret_cast<sockaddr *>(&address), &length);
    _port = ntohs(address.sin_port);
    _acceptor = std::thread([this] { acceptLoop(); });
}

StreamingServer::~StreamingServer() {
    _stop = true;
    ::shutdown(_listen, SHUT_RDWR);
    {
        // Shutdown makes a blocked recv or send in serve return, yet leaves the descriptor open,
        // because serve closes it itself.
        const std::lock_guard lock(_mutex);
        for (int fd : _open) ::shutdown(fd, SHUT_RDWR);
    }
    // The acceptor goes first because it is the one that adds to _threads; once it has ended, the
    // vector no longer changes.
    if (_acceptor.joinable()) _acceptor.join();
    for (std::thread &t : _threads) t.join();
    ::close(_listen);
}

void StreamingServer::acceptLoop() {
    while (!_stop) {
        const int fd = ::accept4(_listen, nullptr, nullptr, SOCK_CLOEXEC);
        // Shutting down the listening socket makes a blocked accept4 fail, which ends the loop
        // here.
        if (fd < 0) return;
        const std::lock_guard lock(_mutex);
        // The socket is listed before its thread starts, under the same lock that serve takes to
        // remove it.
        _open.push_back(fd);
        _threads.emplace_back([this, fd] { serve(fd); });
    }
}

void StreamingServer::serve(int fd) {
    std::string buffer;
    char in[4096];
    const std::string piece(1 << 16, 'z');
    const auto send = [&](const char *data, std::size_t size) {
        while (size > 0) {
            const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
            if (n <= 0) return false;
            data += n;
            size -= std::size_t(n);
        }
        return true;
    };
    while (!_stop) {
        // Bytes beyond the last request stay in the buffer, so a request that is already complete
        // is found without another recv.
        const std::size_t end = buffer.find("\r\n\r\n");
        if (end == std::string::npos) {
            const ssize_t n = ::recv(fd, in, sizeof in, 0);
            if (n <= 0) break;
            buffer.append(in, std::size_t(n));
            continue;
        }
        // The request's own body, when it has one, is read and dropped.
        std::string head = buffer.substr(0, end);
        // Header names may come in any case, so the search runs on a lowercased copy; the method
        // is taken from the untouched buffer.
        std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::tolower(c); });
        std::int64_t length = 0;
        if (const std::size_t at = head.find("content-length:"); at != std::string::npos)
            length = std::stoll(head.substr(at + 15));
        // Size of the whole request: a head of 100 bytes, 4 for the blank line's "\r\n\r\n" and a
        // Content-Length of 20 give 124.
        std::int64_t left = std::int64_t(end + 4) + length;
        while (std::int64_t(buffer.size()) < left) {
            const ssize_t n = ::recv(fd, in, sizeof in, 0);
            if (n <= 0) break;
            buffer.append(in, std::size_t(n));
        }
        const std::string method = buffer.substr(0, buffer.find(' '));
        // When the peer stopped in mid-body the buffer holds less than `left`, so the smaller of
        // the two is erased.
        buffer.erase(0, std::size_t(std::min<std::int64_t>(left, std::int64_t(buffer.size()))));

        // The plan runs on this connection's thread, so several connections can call it at the
        // same time.
        const StreamedAnswer answer = _plan(method);
        std::ostringstream out;
        out << "HTTP/1.1 " << answer.status << " Status\r\n";
        if (answer.announce) out << "Content-Length: " << answer.bytes << "\r\n";
        else out << "Connection: close\r\n";
        out << "\r\n";
        const std::string header = out.str();
        if (!send(header.data(), header.size())) break;
        std::int64_t remaining = answer.bytes;
        bool open = true;
        while (remaining > 0 && !_stop) {
            // A body of 100000 bytes with the default piece goes out as 65536 and then 34464.
            const std::int64_t n = std::min({remaining, answer.piece, std::int64_t(piece.size())});
            if (!send(piece.data(), std::size_t(n))) {
                open = false;
                break;
            }
            // Counted once the whole piece was handed to the socket; a piece that failed partway
            // adds nothing.
            _sent += n;
            remaining -= n;
            if (answer.pause.count() > 0) std::this_thread::sleep_for(answer.pause);
        }
        // A body without a length is ended only by closing the connection; an announced one leaves
        // it open for the next request.
        if (!open || !answer.announce) break;
    }
    // Removal and close share one lock, so the destructor cannot shut down a descriptor number
    // that has been closed and reused.
    const std::lock_guard lock(_mutex);
    std::erase(_open, fd);
    ::close(fd);
}

}  // namespace pelko::testing
