/*
 * Reads the opening bytes of a client connection, tells SOCKS5 from HTTP by the first byte, and
 * works out the target host and port. The bytes to pass on are returned with them, because reads
 * may take in more than the handshake. An empty result means the connection is to be dropped, and
 * a protocol error reply has been sent where one applies. On success no final reply is written
 * here, so a SOCKS5 or CONNECT client is still waiting for one.
 */
#include "inbound.h"

#include <array>
#include <cctype>
#include <cstring>
#include <optional>

namespace pelko::standin {
namespace {

using ec_t = boost::system::error_code;

// A request head larger than this is not one a client sends; drop it.
constexpr std::size_t kMaxHead = 64 * 1024;

const char kBadRequest[] = "HTTP/1.1 400 Bad Request\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";

struct HostPort {
    std::string host;
    std::uint16_t port = 0;
};

// Takes "example.com:8080" apart into host and port; "[::1]" with a fallback of 443 gives ::1 and
// 443. An empty host, or a port outside 1 to 65535, gives nullopt.
std::optional<HostPort> splitHostPort(const std::string &text, std::uint16_t fallback) {
    HostPort t;
    std::string rest = text;
    if (!rest.empty() && rest.front() == '[') {  // [v6]:port
        const auto close = rest.find(']');
        if (close == std::string::npos) return std::nullopt;
        t.host = rest.substr(1, close - 1);
        rest = rest.substr(close + 1);
        if (rest.empty()) return t.port = fallback, t;
        if (rest.front() != ':') return std::nullopt;
        rest = rest.substr(1);
    } else {
        const auto colon = rest.rfind(':');
        if (colon == std::string::npos) {
            t.host = rest;
            t.port = fallback;
            return t.host.empty() ? std::nullopt : std::optional(t);
        }
        t.host = rest.substr(0, colon);
        rest = rest.substr(colon + 1);
    }
    // stoi throws on text without a number and on overflow. It also stops quietly at the first
    // other character, so the used count is needed to refuse "80x".
    try {
        std::size_t used = 0;
        const int p = std::stoi(rest, &used);
        if (used != rest.size() || p <= 0 || p > 65535) return std::nullopt;
        t.port = static_cast<std::uint16_t>(p);
    } catch (...) {
        return std::nullopt;
    }
    if (t.host.empty()) return std::nullopt;
    return t;
}

// The request head for the origin server: origin-form target, no proxy headers,
// one request per connection.
std::string originHead(const std::string &head, const std::string &method, const std::string &path,
                       const std::string &version) {
    std::string out = method + " " + path + " " + version + "\r\n";
    // Skips the original request line. The head must contain a line break, which readInbound
    // ensures by cutting it after the blank line.
    std::size_t pos = head.find("\r\n") + 2;
    while (pos < head.size()) {
        const auto end = head.find("\r\n", pos);
        if (end == std::string::npos || end == pos) break;
        const auto line = head.substr(pos, end - pos);
        pos = end + 2;
        // The name is lowered only for the comparison; a header that is kept goes out with its
        // original spelling.
        std::string name = line.substr(0, line.find(':'));
        for (auto &ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (name == "proxy-connection" || name == "proxy-authorization" || name == "connection" || name == "keep-alive")
            continue;
        out += line + "\r\n";
    }
    out += "Connection: close\r\n\r\n";
    return out;
}

}  // namespace

awaitable<std::optional<Inbound>> readInbound(tcp::socket &client) {
    ec_t ec;
    Inbound out;
    std::string in;
    std::array<char, 4096> buf;
    auto readMore = [&]() -> awaitable<bool> {
        const auto n =
            co_await client.async_read_some(asio::buffer(buf), asio::redirect_error(asio::use_awaitable, ec));
        if (ec) co_return false;
        in.append(buf.data(), n);
        co_return true;
    };
    // Counts what is already buffered, so it may return without reading. Bytes beyond the wanted
    // number stay in the buffer for the next step.
    auto readAtLeast = [&](std::size_t want) -> awaitable<bool> {
        while (in.size() < want) {
            const bool more = co_await readMore();
            if (!more) co_return false;
        }
        co_return true;
    };
    bool got = co_await readAtLeast(1);
    if (!got) co_return std::nullopt;

    if (static_cast<unsigned char>(in[0]) == 0x05) {
        out.kind = InboundKind::Socks5;
        out.typeName = "Socks5";
        got = co_await readAtLeast(2);
        if (!got) co_return std::nullopt;
        const std::size_t nmethods = static_cast<unsigned char>(in[1]);
        // The greeting is the version, a count and that many methods: 05 01 00 offers one method
        // and is 3 bytes long.
        got = co_await readAtLeast(2 + nmethods);
        if (!got) co_return std::nullopt;
        // Method 0 means no authentication, the only one accepted. Otherwise the client is told
        // 0xFF and dropped.
        const bool noAuth = std::memchr(in.data() + 2, 0x00, nmethods) != nullptr;
        const std::array<char, 2> choice{0x05, noAuth ? char(0x00) : char(0xFF)};
        co_await asio::async_write(client, asio::buffer(choice), asio::redirect_error(asio::use_awaitable, ec));
        if (ec || !noAuth) co_return std::nullopt;
        // Removes the greeting so that the offsets below count from the start of the request, and
        // keeps anything the client sent ahead.
        in.erase(0, 2 + nmethods);
        // Five bytes reach the first address byte, which for a domain name holds its length.
        got = co_await readAtLeast(5);
        if (!got) co_return std::nullopt;
        const auto cmd = static_cast<unsigned char>(in[1]);
        const auto atyp = static_cast<unsigned char>(in[3]);
        // For a domain the length byte is included, so "example.com" gives 12. Zero marks an
        // unknown address type.
        std::size_t addrLen = atyp == 0x01   ? 4
                              : atyp == 0x04 ? 16
                              : atyp == 0x03 ? 1 + static_cast<unsigned char>(in[4])
                                             : 0;
        auto fail = [&](std::uint8_t code) -> awaitable<void> {
            const std::array<char, 10> reply{0x05, static_cast<char>(code), 0, 0x01, 0, 0, 0, 0, 0, 0};
            co_await asio::async_write(client, asio::buffer(reply), asio::redirect_error(asio::use_awaitable, ec));
        };
        if (addrLen == 0) {
            co_await fail(0x08);
            co_return std::nullopt;
        }
        // Four header bytes, the address and two port bytes: 10 in all for IPv4.
        got = co_await readAtLeast(4 + addrLen + 2);
        if (!got) co_return std::nullopt;
        if (cmd != 0x01) {
            co_await fail(0x07);
            co_return std::nullopt;
        }
        // Points into the buffer, so nothing may be read into it while this is in use.
        const auto *a = reinterpret_cast<const unsigned char *>(in.data() + 4);
        if (atyp == 0x01) {
            out.host = asio::ip::address_v4({a[0], a[1], a[2], a[3]}).to_string();
        } else if (atyp == 0x04) {
            asio::ip::address_v6::bytes_type bytes;
            std::memcpy(bytes.data(), a, 16);
            out.host = asio::ip::address_v6(bytes).to_string();
        } else {
            out.host.assign(in.data() + 5, addrLen - 1);
        }
        // The port is sent high byte first: 0x01 0xBB gives 256 + 187 = 443. The unsigned casts
        // keep bytes above 0x7F from turning negative.
        out.port = static_cast<std::uint16_t>((static_cast<unsigned char>(in[4 + addrLen]) << 8) |
                                              static_cast<unsigned char>(in[4 + addrLen + 1]));
        out.forward = in.substr(4 + addrLen + 2);
    } else {
        std::size_t headEnd;
        while ((headEnd = in.find("\r\n\r\n")) == std::string::npos) {
            // Checked only between reads, so the buffer can pass the limit by up to one read of
            // 4096 bytes.
            if (in.size() > kMaxHead) co_return std::nullopt;
            const bool more = co_await readMore();
            if (!more) co_return std::nullopt;
        }
        const std::string head = in.substr(0, headEnd + 4);
        const std::string rest = in.substr(headEnd + 4);
        const auto lineEnd = head.find("\r\n");
        const std::string line = head.substr(0, lineEnd);
        const auto s1 = line.find(' '), s2 = line.rfind(' ');
        std::optional<HostPort> t;
        std::string method, uri, version;
        // Needs two separate spaces. With fewer, the method and URI stay empty and the request
        // ends in the 400 answer.
        if (s1 != std::string::npos && s2 != s1) {
            method = line.substr(0, s1);
            uri = line.substr(s1 + 1, s2 - s1 - 1);
            version = line.substr(s2 + 1);
        }
        if (method == "CONNECT") {
            out.kind = InboundKind::Connect;
            out.typeName = "HTTPConnect";
            t = splitHostPort(uri, 443);
            out.forward = rest;
        } else if (uri.rfind("http://", 0) == 0) {
            out.kind = InboundKind::Http;
            out.typeName = "HTTP";
            const auto slash = uri.find('/', 7);
            const std::string authority = uri.substr(7, slash == std::string::npos ? std::string::npos : slash - 7);
            const std::string path = slash == std::string::npos ? "/" : uri.substr(slash);
            t = splitHostPort(authority, 80);
            // Adds whatever part of the body arrived together with the head, which would otherwise
            // be lost.
            out.forward = originHead(head, method, path, version) + rest;
        }
        if (!t) {
            co_await asio::async_write(client, asio::buffer(kBadRequest, sizeof kBadRequest - 1),
                                       asio::redirect_error(asio::use_awaitable, ec));
            co_return std::nullopt;
        }
        out.host = t->host;
        out.port = t->port;
    }

    co_return out;
}

}  // namespace pelko::standin
