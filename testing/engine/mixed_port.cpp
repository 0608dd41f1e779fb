#include "mixed_port.h"

#include "dialer.h"

#include <array>
#include <cstring>

namespace pelko::standin {
namespace {

// A request head larger than this is not one a client sends; drop it.
constexpr std::size_t kMaxHead = 64 * 1024;
constexpr std::size_t kChunk = 16 * 1024;

using ec_t = boost::system::error_code;

void closeSocket(const std::shared_ptr<tcp::socket> &s) {
    if (!s) return;
    ec_t ignored;
    s->shutdown(tcp::socket::shutdown_both, ignored);
    s->close(ignored);
}

struct Target {
    std::string host;
    std::uint16_t port = 0;
};

std::optional<Target> splitHostPort(const std::string &text, std::uint16_t fallback) {
    Target t;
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

// A relayed connection: both sockets and the shared state of its two pumps.
struct Pipe {
    std::shared_ptr<tcp::socket> client;
    std::shared_ptr<tcp::socket> upstream;
    std::shared_ptr<Connection> conn;
    std::int64_t freezeAfter = -1;
    bool frozen = false;
    bool closed = false;

    void closeBoth() {
        closed = true;
        closeSocket(client);
        closeSocket(upstream);
    }
};

}  // namespace

std::string MixedPort::open(int port) {
    close();
    if (port <= 0 || port > 65535) return "invalid mixed-port " + std::to_string(port);
    auto acceptor = std::make_shared<tcp::acceptor>(_io);
    ec_t ec;
    const tcp::endpoint ep(asio::ip::make_address_v4("127.0.0.1"), static_cast<std::uint16_t>(port));
    acceptor->open(ep.protocol(), ec);
    if (!ec) acceptor->set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) acceptor->bind(ep, ec);
    if (!ec) acceptor->listen(asio::socket_base::max_listen_connections, ec);
    if (ec) return "listen 127.0.0.1:" + std::to_string(port) + ": " + ec.message();
    _acceptor = acceptor;
    _port = port;
    asio::co_spawn(_io, acceptLoop(acceptor), asio::detached);
    return {};
}

void MixedPort::close() {
    if (!_acceptor) return;
    ec_t ignored;
    _acceptor->close(ignored);
    _acceptor.reset();
}

awaitable<void> MixedPort::acceptLoop(std::shared_ptr<tcp::acceptor> acceptor) {
    for (;;) {
        ec_t ec;
        auto socket = std::make_shared<tcp::socket>(_io);
        co_await acceptor->async_accept(*socket, asio::redirect_error(asio::use_awaitable, ec));
        if (!acceptor->is_open()) co_return;
        if (ec) continue;
        asio::co_spawn(_io, session(std::move(socket)), asio::detached);
    }
}

namespace {

awaitable<void> pumpUp(std::shared_ptr<Pipe> pipe, ConnectionTable &table) {
    std::array<char, kChunk> buf;
    for (;;) {
        ec_t ec;
        const auto n = co_await pipe->client->async_read_some(asio::buffer(buf), asio::redirect_error(asio::use_awaitable, ec));
        if (ec) {
            // The client is gone or half-closed: a frozen or failed route ends here,
            // otherwise the target may still answer what it has.
            if (ec == asio::error::eof && !pipe->frozen && !pipe->closed) {
                ec_t ignored;
                if (pipe->upstream) pipe->upstream->shutdown(tcp::socket::shutdown_send, ignored);
            } else {
                pipe->closeBoth();
            }
            co_return;
        }
        if (!pipe->upstream || pipe->frozen) continue;  // blackhole or frozen: swallow
        co_await asio::async_write(*pipe->upstream, asio::buffer(buf.data(), n), asio::redirect_error(asio::use_awaitable, ec));
        if (ec) {
            pipe->closeBoth();
            co_return;
        }
        table.countUp(*pipe->conn, static_cast<std::int64_t>(n));
    }
}

awaitable<void> pumpDown(std::shared_ptr<Pipe> pipe, ConnectionTable &table) {
    std::array<char, kChunk> buf;
    for (;;) {
        ec_t ec;
        const auto n = co_await pipe->upstream->async_read_some(asio::buffer(buf), asio::redirect_error(asio::use_awaitable, ec));
        if (ec) {
            pipe->closeBoth();
            co_return;
        }
        std::size_t allowed = n;
        if (pipe->freezeAfter >= 0) {
            const auto left = pipe->freezeAfter - pipe->conn->download;
            allowed = static_cast<std::size_t>(std::max<std::int64_t>(0, std::min<std::int64_t>(left, static_cast<std::int64_t>(n))));
        }
        if (allowed > 0) {
            co_await asio::async_write(*pipe->client, asio::buffer(buf.data(), allowed), asio::redirect_error(asio::use_awaitable, ec));
            if (ec) {
                pipe->closeBoth();
                co_return;
            }
            table.countDown(*pipe->conn, static_cast<std::int64_t>(allowed));
        }
        if (allowed < n) {
            // The node stops delivering but keeps the connection: the client sees a stall.
            pipe->frozen = true;
            co_return;
        }
    }
}

const char kBadGateway[] = "HTTP/1.1 502 Bad Gateway\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
const char kBadRequest[] = "HTTP/1.1 400 Bad Request\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";

std::uint8_t socksReplyCode(const std::string &err) {
    if (err == "rejected" || err == "blocked") return 0x02;
    if (err == "dns_failed") return 0x04;
    return 0x05;
}

// The request head for the origin server: origin-form target, no proxy headers,
// one request per connection.
std::string originHead(const std::string &head, const std::string &method, const std::string &path,
                       const std::string &version) {
    std::string out = method + " " + path + " " + version + "\r\n";
    std::size_t pos = head.find("\r\n") + 2;
    while (pos < head.size()) {
        const auto end = head.find("\r\n", pos);
        if (end == std::string::npos || end == pos) break;
        const auto line = head.substr(pos, end - pos);
        pos = end + 2;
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

awaitable<void> MixedPort::session(std::shared_ptr<tcp::socket> client) {
    ec_t ec;
    std::string in;
    std::array<char, 4096> buf;
    auto readMore = [&]() -> awaitable<bool> {
        const auto n = co_await client->async_read_some(asio::buffer(buf), asio::redirect_error(asio::use_awaitable, ec));
        if (ec) co_return false;
        in.append(buf.data(), n);
        co_return true;
    };
    auto readAtLeast = [&](std::size_t want) -> awaitable<bool> {
        while (in.size() < want) {
            const bool more = co_await readMore();
            if (!more) co_return false;
        }
        co_return true;
    };
    bool got = co_await readAtLeast(1);
    if (!got) co_return;

    enum class Kind { Socks5, Connect, Http } kind;
    Target target;
    std::string forward;  // bytes to send to the target first
    std::string typeName;

    if (static_cast<unsigned char>(in[0]) == 0x05) {
        kind = Kind::Socks5;
        typeName = "Socks5";
        got = co_await readAtLeast(2);
        if (!got) co_return;
        const std::size_t nmethods = static_cast<unsigned char>(in[1]);
        got = co_await readAtLeast(2 + nmethods);
        if (!got) co_return;
        const bool noAuth = std::memchr(in.data() + 2, 0x00, nmethods) != nullptr;
        const std::array<char, 2> choice{0x05, noAuth ? char(0x00) : char(0xFF)};
        co_await asio::async_write(*client, asio::buffer(choice), asio::redirect_error(asio::use_awaitable, ec));
        if (ec || !noAuth) co_return;
        in.erase(0, 2 + nmethods);
        got = co_await readAtLeast(5);
        if (!got) co_return;
        const auto cmd = static_cast<unsigned char>(in[1]);
        const auto atyp = static_cast<unsigned char>(in[3]);
        std::size_t addrLen = atyp == 0x01 ? 4 : atyp == 0x04 ? 16 : atyp == 0x03 ? 1 + static_cast<unsigned char>(in[4]) : 0;
        auto fail = [&](std::uint8_t code) -> awaitable<void> {
            const std::array<char, 10> reply{0x05, static_cast<char>(code), 0, 0x01, 0, 0, 0, 0, 0, 0};
            co_await asio::async_write(*client, asio::buffer(reply), asio::redirect_error(asio::use_awaitable, ec));
        };
        if (addrLen == 0) {
            co_await fail(0x08);
            co_return;
        }
        got = co_await readAtLeast(4 + addrLen + 2);
        if (!got) co_return;
        if (cmd != 0x01) {
            co_await fail(0x07);
            co_return;
        }
        const auto *a = reinterpret_cast<const unsigned char *>(in.data() + 4);
        if (atyp == 0x01) {
            target.host = asio::ip::address_v4({a[0], a[1], a[2], a[3]}).to_string();
        } else if (atyp == 0x04) {
            asio::ip::address_v6::bytes_type bytes;
            std::memcpy(bytes.data(), a, 16);
            target.host = asio::ip::address_v6(bytes).to_string();
        } else {
            target.host.assign(in.data() + 5, addrLen - 1);
        }
        target.port = static_cast<std::uint16_t>((static_cast<unsigned char>(in[4 + addrLen]) << 8) |
                                                 static_cast<unsigned char>(in[4 + addrLen + 1]));
        forward = in.substr(4 + addrLen + 2);
    } else {
        std::size_t headEnd;
        while ((headEnd = in.find("\r\n\r\n")) == std::string::npos) {
            if (in.size() > kMaxHead) co_return;
            const bool more = co_await readMore();
            if (!more) co_return;
        }
        const std::string head = in.substr(0, headEnd + 4);
        const std::string rest = in.substr(headEnd + 4);
        const auto lineEnd = head.find("\r\n");
        const std::string line = head.substr(0, lineEnd);
        const auto s1 = line.find(' '), s2 = line.rfind(' ');
        std::optional<Target> t;
        std::string method, uri, version;
        if (s1 != std::string::npos && s2 != s1) {
            method = line.substr(0, s1);
            uri = line.substr(s1 + 1, s2 - s1 - 1);
            version = line.substr(s2 + 1);
        }
        if (method == "CONNECT") {
            kind = Kind::Connect;
            typeName = "HTTPConnect";
            t = splitHostPort(uri, 443);
            forward = rest;
        } else if (uri.rfind("http://", 0) == 0) {
            kind = Kind::Http;
            typeName = "HTTP";
            const auto slash = uri.find('/', 7);
            const std::string authority = uri.substr(7, slash == std::string::npos ? std::string::npos : slash - 7);
            const std::string path = slash == std::string::npos ? "/" : uri.substr(slash);
            t = splitHostPort(authority, 80);
            forward = originHead(head, method, path, version) + rest;
        }
        if (!t) {
            co_await asio::async_write(*client, asio::buffer(kBadRequest, sizeof kBadRequest - 1), asio::redirect_error(asio::use_awaitable, ec));
            co_return;
        }
        target = *t;
    }

    const auto decision = _context.decide(target.host);
    Connection c;
    c.id = newConnectionId();
    c.start = isoNow();
    ec_t ignored;
    const auto remote = client->remote_endpoint(ignored);
    (void)asio::ip::make_address(target.host, ignored);
    const bool hostIsIp = !ignored;
    c.metadata = {{"network", "tcp"},
                  {"type", typeName},
                  {"sourceIP", remote.address().to_string()},
                  {"destinationIP", hostIsIp ? target.host : std::string()},
                  {"sourcePort", std::to_string(remote.port())},
                  {"destinationPort", std::to_string(target.port)},
                  {"host", hostIsIp ? std::string() : target.host},
                  {"dnsMode", "normal"},
                  {"uid", 0},
                  {"process", ""},
                  {"processPath", ""},
                  {"specialProxy", ""},
                  {"specialRules", ""},
                  {"remoteDestination", ""},
                  {"sourceGeoIP", Json::array()},
                  {"destinationGeoIP", Json::array()},
                  {"destinationIPASN", ""},
                  {"sourceIPASN", ""}};
    c.chains = decision.via.chains;
    c.rule = decision.choice.rule;
    c.rulePayload = decision.choice.payload;
    c.proxied = decision.via.node != "DIRECT";
    auto pipe = std::make_shared<Pipe>();
    pipe->client = client;
    c.close = [weak = std::weak_ptr<Pipe>(pipe)] {
        if (auto p = weak.lock()) p->closeBoth();
    };
    auto &table = _context.connections();
    auto conn = table.add(std::move(c));
    pipe->conn = conn;
    _context.connectionOpened(*conn);
    const std::string where = target.host + ":" + std::to_string(target.port);
    _context.log("info", "[TCP] " + remote.address().to_string() + ":" + std::to_string(remote.port()) + " --> " + where +
                             " match " + decision.choice.rule + " using " + decision.via.chains.back() + "[" +
                             decision.via.node + "]");

    auto outcome = co_await dialThrough(decision.via, decision.blocked, target.host, target.port, nullptr);
    if (outcome.kind == DialOutcome::Kind::Failed) {
        _context.log("warning", "[TCP] dial " + decision.via.node + " to " + where + " failed: " + outcome.err);
        if (kind == Kind::Socks5) {
            const std::array<char, 10> reply{0x05, static_cast<char>(socksReplyCode(outcome.err)), 0, 0x01, 0, 0, 0, 0, 0, 0};
            co_await asio::async_write(*client, asio::buffer(reply), asio::redirect_error(asio::use_awaitable, ec));
        } else {
            co_await asio::async_write(*client, asio::buffer(kBadGateway, sizeof kBadGateway - 1), asio::redirect_error(asio::use_awaitable, ec));
        }
        pipe->closeBoth();
        table.remove(conn->id);
        co_return;
    }
    if (kind == Kind::Socks5) {
        const std::array<char, 10> reply{0x05, 0x00, 0, 0x01, 0, 0, 0, 0, 0, 0};
        co_await asio::async_write(*client, asio::buffer(reply), asio::redirect_error(asio::use_awaitable, ec));
    } else if (kind == Kind::Connect) {
        static const char ok[] = "HTTP/1.1 200 Connection established\r\n\r\n";
        co_await asio::async_write(*client, asio::buffer(ok, sizeof ok - 1), asio::redirect_error(asio::use_awaitable, ec));
    }
    if (ec || pipe->closed) {
        pipe->closeBoth();
        table.remove(conn->id);
        co_return;
    }
    if (outcome.kind == DialOutcome::Kind::Hold) {
        co_await pumpUp(pipe, table);  // swallows until the client leaves
        pipe->closeBoth();
        table.remove(conn->id);
        co_return;
    }
    pipe->upstream = outcome.socket;
    pipe->freezeAfter = outcome.freezeAfter;
    if (!forward.empty()) {
        co_await asio::async_write(*pipe->upstream, asio::buffer(forward), asio::redirect_error(asio::use_awaitable, ec));
        if (ec) {
            pipe->closeBoth();
            table.remove(conn->id);
            co_return;
        }
        table.countUp(*conn, static_cast<std::int64_t>(forward.size()));
    }
    // Both directions run on their own; the session ends when the client side does.
    asio::co_spawn(_io, pumpDown(pipe, table), asio::detached);
    co_await pumpUp(pipe, table);
    // After the client half-closes, wait for the target to finish answering.
    while (!pipe->closed && !pipe->frozen) {
        asio::steady_timer wait(_io, std::chrono::milliseconds(20));
        co_await wait.async_wait(asio::redirect_error(asio::use_awaitable, ec));
    }
    pipe->closeBoth();
    table.remove(conn->id);
}

}  // namespace pelko::standin
