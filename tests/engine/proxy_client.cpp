#include "proxy_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace pelko::testing {
namespace {

using Clock = std::chrono::steady_clock;

class Fd {
public:
    explicit Fd(std::uint16_t port) {
        _fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (_fd < 0 || ::connect(_fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0)
            throw std::runtime_error("cannot connect to the mixed port");
    }
    ~Fd() { ::close(_fd); }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;

    void send(const std::string &s) const {
        if (::send(_fd, s.data(), s.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(s.size()))
            throw std::runtime_error("send failed");
    }

    // Reads until `count` bytes are in `into`, the peer closes, or the deadline.
    void readUntil(ProxyReply &into, std::size_t count, Clock::time_point deadline) const {
        while (into.bytes.size() < count && !into.closed) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            pollfd p{_fd, POLLIN, 0};
            if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) return;
            char buf[16384];
            const auto n = ::recv(_fd, buf, sizeof buf, 0);
            if (n <= 0) into.closed = true;
            else into.bytes.append(buf, static_cast<std::size_t>(n));
        }
    }

private:
    int _fd = -1;
};

std::string getRequest(const std::string &target, std::uint16_t port) {
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nConnection: close\r\n\r\n";
}

}  // namespace

ProxyReply viaHttpAbsolute(std::uint16_t proxyPort, std::uint16_t targetPort, const std::string &path,
                           std::chrono::milliseconds limit) {
    return viaHttpAbsoluteTo(proxyPort, "127.0.0.1", targetPort, path, limit);
}

ProxyReply viaHttpAbsoluteTo(std::uint16_t proxyPort, const std::string &host, std::uint16_t targetPort,
                             const std::string &path, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    Fd fd(proxyPort);
    fd.send(getRequest("http://" + host + ":" + std::to_string(targetPort) + path, targetPort));
    ProxyReply r;
    fd.readUntil(r, SIZE_MAX, deadline);
    return r;
}

ProxyReply viaHttpConnect(std::uint16_t proxyPort, std::uint16_t targetPort, const std::string &path,
                          std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    Fd fd(proxyPort);
    fd.send("CONNECT 127.0.0.1:" + std::to_string(targetPort) +
            " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(targetPort) + "\r\n\r\n");
    ProxyReply r;
    while (r.bytes.find("\r\n\r\n") == std::string::npos && !r.closed && Clock::now() < deadline)
        fd.readUntil(r, r.bytes.size() + 1, deadline);
    if (r.bytes.rfind("HTTP/1.1 200", 0) != 0 || r.closed) {
        fd.readUntil(r, SIZE_MAX, deadline);  // a refusal ends with the proxy closing
        return r;
    }
    fd.send(getRequest(path, targetPort));
    fd.readUntil(r, SIZE_MAX, deadline);
    return r;
}

ProxyReply viaSocks5(std::uint16_t proxyPort, std::uint16_t targetPort, const std::string &path,
                     std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    Fd fd(proxyPort);
    fd.send(std::string("\x05\x01\x00", 3));
    ProxyReply r;
    fd.readUntil(r, 2, deadline);
    if (r.bytes != std::string("\x05\x00", 2)) return r;
    std::string req("\x05\x01\x00\x01\x7f\x00\x00\x01", 8);
    req.push_back(static_cast<char>(targetPort >> 8));
    req.push_back(static_cast<char>(targetPort & 0xff));
    fd.send(req);
    fd.readUntil(r, 12, deadline);
    if (r.bytes.size() < 12 || r.bytes[3] != 0x00) {  // the reply code sits at offset 3
        fd.readUntil(r, SIZE_MAX, deadline);
        return r;
    }
    fd.send(getRequest(path, targetPort));
    fd.readUntil(r, SIZE_MAX, deadline);
    return r;
}

std::string bodyOf(const std::string &bytes) {
    // The origin's head is the last one in the stream (a CONNECT answer may precede it).
    const auto start = bytes.rfind("HTTP/1.1 ");
    if (start == std::string::npos) return {};
    const auto end = bytes.find("\r\n\r\n", start);
    return end == std::string::npos ? std::string() : bytes.substr(end + 4);
}

}  // namespace pelko::testing
