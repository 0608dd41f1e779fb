#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pelko::testing {

struct HttpResponse {
    int status = 0;
    std::vector<std::pair<std::string, std::string>> headers;  // in arrival order
    std::string body;

    // The first header of that name (any case), if present.
    [[nodiscard]] std::optional<std::string> header(const std::string &name) const;
};

// A raw HTTP/1.1 client connection for tests: sends request bytes exactly as
// given and reads one reply (Content-Length, chunked, or until close) within a
// time limit, so keep-alive and malformed requests can be exercised.
class HttpConnection {
public:
    HttpConnection() = default;
    ~HttpConnection();
    HttpConnection(const HttpConnection &) = delete;
    HttpConnection &operator=(const HttpConnection &) = delete;

    [[nodiscard]] bool connect(std::uint16_t port, const std::string &address = "127.0.0.1");
    [[nodiscard]] bool send(const std::string &raw);
    // None when no complete reply arrived within the limit or the peer closed first.
    std::optional<HttpResponse> readResponse(std::chrono::milliseconds limit);
    // True when the peer closes the connection within the limit.
    bool waitForClose(std::chrono::milliseconds limit);
    void close();

private:
    int _fd = -1;
    std::string _buffer;
};

// "<method> <target> HTTP/1.1" with Host 127.0.0.1:<port>, the extra header
// lines given ("Name: value"), Content-Length when there is a body.
[[nodiscard]] std::string buildRequest(const std::string &method, const std::string &target, std::uint16_t port,
                                       const std::vector<std::string> &headers = {}, const std::string &body = {},
                                       bool withHost = true);

// One request on a fresh connection.
std::optional<HttpResponse> httpExchange(std::uint16_t port, const std::string &raw,
                                         std::chrono::milliseconds limit = std::chrono::milliseconds(10000));

}  // namespace pelko::testing
