/*
 * A small blocking HTTP/1 client over one IPv4 socket, for tests that need control of the raw
 * bytes. buildRequest() composes the text, HttpConnection sends it, and readResponse() collects
 * bytes in a buffer until parseResponse() can take one whole reply from its front. Bytes beyond
 * that reply stay in the buffer for the next call, so several replies can be read from one
 * connection. connect() must succeed before anything is sent; httpExchange() runs the whole
 * sequence for a single request.
 */
#include "support/http_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace pelko::testing {
namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

enum class Parse { Incomplete, Done, Bad };

// Tries to take one whole reply from the front of the buffer.
Parse parseResponse(std::string &buffer, bool closed, HttpResponse &out) {
    // The buffer is changed only when a whole reply has been parsed. An incomplete one is left as
    // it is and parsed again from the start once more bytes arrive; after the peer has closed no
    // more can come, so it is bad.
    const auto headerEnd = buffer.find("\r\n\r\n");
    if (headerEnd == std::string::npos) return closed ? Parse::Bad : Parse::Incomplete;
    HttpResponse r;
    std::size_t pos = buffer.find("\r\n");
    const std::string statusLine = buffer.substr(0, pos);
    // "HTTP/1.1 200" is 12 characters long, with the status digits at offsets 9 to 11.
    if (!statusLine.starts_with("HTTP/1.") || statusLine.size() < 12) return Parse::Bad;
    r.status = std::atoi(statusLine.substr(9, 3).c_str());
    // pos stands on the line break before the next header line. The last header's own line break
    // is at headerEnd, which ends the loop; with no headers pos starts there.
    while (pos < headerEnd) {
        const auto next = buffer.find("\r\n", pos + 2);
        const std::string line = buffer.substr(pos + 2, next - pos - 2);
        pos = next;
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string value = line.substr(colon + 1);
        // For a blank value the search finds nothing and the erase clears the whole string.
        value.erase(0, value.find_first_not_of(" \t"));
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
        r.headers.emplace_back(line.substr(0, colon), value);
    }
    const std::size_t bodyStart = headerEnd + 4;
    // Content-Length is looked at first, so it wins when a reply also names a transfer encoding.
    if (const auto length = r.header("Content-Length")) {
        const auto n = static_cast<std::size_t>(std::strtoull(length->c_str(), nullptr, 10));
        if (buffer.size() - bodyStart < n) return closed ? Parse::Bad : Parse::Incomplete;
        r.body = buffer.substr(bodyStart, n);
        buffer.erase(0, bodyStart + n);
    } else if (const auto te = r.header("Transfer-Encoding"); te && lower(*te).find("chunked") != std::string::npos) {
        std::size_t p = bodyStart;
        std::string body;
        for (;;) {
            const auto eol = buffer.find("\r\n", p);
            if (eol == std::string::npos) return closed ? Parse::Bad : Parse::Incomplete;
            // The size is hexadecimal and parsing stops at the first other character, so "1a;x=y"
            // gives 26.
            const auto size = static_cast<std::size_t>(std::strtoull(buffer.substr(p, eol - p).c_str(), nullptr, 16));
            // Wait for the chunk's data and the line break after it. In "5\r\nhello\r\n0\r\n\r\n"
            // the first chunk needs 1 + 2 + 5 + 2 = 10 bytes, and the next size line starts at
            // offset 10.
            if (buffer.size() < eol + 2 + size + 2) return closed ? Parse::Bad : Parse::Incomplete;
            if (size == 0) {
                p = eol + 4;
                break;
            }
            body += buffer.substr(eol + 2, size);
            p = eol + 2 + size + 2;
        }
        r.body = std::move(body);
        buffer.erase(0, p);
    } else {
        // Without a length or chunks, only the peer's close marks the end of the body.
        if (!closed) return Parse::Incomplete;
        r.body = buffer.substr(bodyStart);
        buffer.clear();
    }
    out = std::move(r);
    return Parse::Done;
}

}  // namespace

// Names compare without regard to case, and the first of several equal headers is returned.
std::optional<std::string> HttpResponse::header(const std::string &name) const {
    const std::string wanted = lower(name);
    for (const auto &[k, v] : headers)
        if (lower(k) == wanted) return v;
    return std::nullopt;
}

HttpConnection::~HttpConnection() { close(); }

void HttpConnection::close() {
    if (_fd >= 0) ::close(_fd);
    _fd = -1;
}

bool HttpConnection::connect(std::uint16_t port, const std::string &address) {
    // Reconnecting drops the old socket and its unread bytes, which would otherwise be parsed as
    // the start of the new peer's reply.
    close();
    _buffer.clear();
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    if (::inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1) return false;
    _fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (_fd < 0) return false;
    if (::connect(_fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        close();
        return false;
    }
    return true;
}

bool HttpConnection::send(const std::string &raw) {
    std::size_t done = 0;
    while (done < raw.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE
        // that would end the test process. A send may take only part of the data, hence the loop.
        const ssize_t n = ::send(_fd, raw.data() + done, raw.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::optional<HttpResponse> HttpConnection::readResponse(std::chrono::milliseconds limit) {
    // The deadline is fixed once, so interrupted calls and replies that trickle in do not extend
    // the limit.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool closed = false;
    for (;;) {
        HttpResponse r;
        // Parsing comes before polling, so a reply already in the buffer is returned without
        // waiting on the socket.
        const Parse p = parseResponse(_buffer, closed, r);
        if (p == Parse::Done) return r;
        if (p == Parse::Bad || closed || _fd < 0) return std::nullopt;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd pfd{_fd, POLLIN, 0};
        const int pr = ::poll(&pfd, 1, static_cast<int>(left.count()));
        if (pr < 0 && errno == EINTR) continue;
        if (pr <= 0) return std::nullopt;
        char chunk[4096];
        const ssize_t n = ::recv(_fd, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR) continue;
        // The close does not end the loop yet: one more parse with closed set can still complete a
        // body that runs to the end of the connection.
        if (n <= 0) closed = true;
        else _buffer.append(chunk, static_cast<std::size_t>(n));
    }
}

// Returns true at once when no socket is open. Data that arrives while waiting is kept in the
// buffer, where readResponse() can still find it.
bool HttpConnection::waitForClose(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (_fd >= 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd pfd{_fd, POLLIN, 0};
        const int pr = ::poll(&pfd, 1, static_cast<int>(left.count()));
        if (pr < 0 && errno == EINTR) continue;
        if (pr <= 0) return false;
        char chunk[4096];
        const ssize_t n = ::recv(_fd, chunk, sizeof chunk, 0);
        if (n <= 0) return true;
        _buffer.append(chunk, static_cast<std::size_t>(n));
    }
    return true;
}

std::string buildRequest(const std::string &method, const std::string &target, std::uint16_t port,
                         const std::vector<std::string> &headers, const std::string &body, bool withHost) {
    std::string raw = method + " " + target + " HTTP/1.1\r\n";
    if (withHost) raw += "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
    for (const auto &h : headers) raw += h + "\r\n";
    // A POST with an empty body still states a length of 0, so the server need not guess whether a
    // body follows.
    if (!body.empty() || method == "POST") raw += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    raw += "\r\n" + body;
    return raw;
}

// A failed connect or send, a malformed reply and a timeout all give nullopt. The connection
// closes on return.
std::optional<HttpResponse> httpExchange(std::uint16_t port, const std::string &raw, std::chrono::milliseconds limit) {
    HttpConnection c;
    if (!c.connect(port) || !c.send(raw)) return std::nullopt;
    return c.readResponse(limit);
}

}  // namespace pelko::testing
