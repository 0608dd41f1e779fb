/*
 * Accepts clients on a loopback port and relays each one to the target it asked for, through the
 * route the context decides on. open starts acceptLoop, which spawns one session per client; a
 * session reads the request, registers a Connection in the table, dials, answers the client and
 * then runs pumpUp and pumpDown. The two pumps and the Connection's close callback share a Pipe,
 * whose closed and frozen flags tell the session when to end. The session takes its table entry
 * out again on the way out.
 */
#include "mixed_port.h"

#include "dialer.h"
#include "inbound.h"

#include <array>
#include <cstring>

namespace pelko::standin {
namespace {

constexpr std::size_t kChunk = 16 * 1024;

using ec_t = boost::system::error_code;

// Null is accepted because a Pipe has no upstream until a dial has succeeded. The error codes are
// taken and dropped so that a peer already gone does not throw.
void closeSocket(const std::shared_ptr<tcp::socket> &s) {
    if (!s) return;
    ec_t ignored;
    s->shutdown(tcp::socket::shutdown_both, ignored);
    s->close(ignored);
}

// A relayed connection: both sockets and the shared state of its two pumps.
struct Pipe {
    std::shared_ptr<tcp::socket> client;
    std::shared_ptr<tcp::socket> upstream;
    std::shared_ptr<Connection> conn;
    // Count of downloaded bytes after which delivery to the client stops; a negative value means
    // no limit.
    std::int64_t freezeAfter = -1;
    bool frozen = false;
    bool closed = false;

    // Closing a socket cancels its pending reads and writes, so a pump waiting on either side
    // wakes with an error and finishes. Calling this again does no harm, and several paths do.
    void closeBoth() {
        closed = true;
        closeSocket(client);
        closeSocket(upstream);
    }
};

}  // namespace

// The old listener goes first, so after a failure the port is closed rather than still served
// under the earlier number. _port changes on success alone.
std::string MixedPort::open(int port) {
    close();
    if (port <= 0 || port > 65535) return "invalid mixed-port " + std::to_string(port);
    auto acceptor = std::make_shared<tcp::acceptor>(_io);
    ec_t ec;
    const tcp::endpoint ep(asio::ip::make_address_v4("127.0.0.1"), static_cast<std::uint16_t>(port));
    acceptor->open(ep.protocol(), ec);
    // Each step runs only if those before it succeeded, so ec still holds the first failure when
    // the message is built. The option has to be set before bind to have an effect on it.
    if (!ec) acceptor->set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) acceptor->bind(ep, ec);
    if (!ec) acceptor->listen(asio::socket_base::max_listen_connections, ec);
    if (ec) return "listen 127.0.0.1:" + std::to_string(port) + ": " + ec.message();
    _acceptor = acceptor;
    _port = port;
    asio::co_spawn(_io, acceptLoop(acceptor), asio::detached);
    return {};
}

// Stops accepting but leaves running sessions alone, as they hold their own sockets. acceptLoop
// keeps its own reference to the acceptor, so resetting the member here does not destroy it under
// the pending accept.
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
        // Tested before ec because closing the acceptor also ends the accept with an error, and
        // the loop would otherwise go round again on a closed acceptor.
        if (!acceptor->is_open()) co_return;
        if (ec) continue;
        asio::co_spawn(_io, session(std::move(socket)), asio::detached);
    }
}

namespace {

// Moves client bytes to the target until the client's input ends or a write fails. On a plain end
// of input it passes the half-close on and returns with the pipe still open, so pumpDown can
// deliver the rest of the answer; other endings close both sockets.
awaitable<void> pumpUp(std::shared_ptr<Pipe> pipe, ConnectionTable &table) {
    std::array<char, kChunk> buf;
    for (;;) {
        ec_t ec;
        const auto n =
            co_await pipe->client->async_read_some(asio::buffer(buf), asio::redirect_error(asio::use_awaitable, ec));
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
        // Reading goes on although the bytes are dropped: the client's uploads do not back up, and
        // its leaving is still noticed.
        if (!pipe->upstream || pipe->frozen) continue;  // blackhole or frozen: swallow
        co_await asio::async_write(*pipe->upstream, asio::buffer(buf.data(), n),
                                   asio::redirect_error(asio::use_awaitable, ec));
        if (ec) {
            pipe->closeBoth();
            co_return;
        }
        table.countUp(*pipe->conn, static_cast<std::int64_t>(n));
    }
}

// Moves target bytes to the client until the target ends, a write fails or the freeze limit is
// reached. The first two close the pipe, while a freeze leaves both sockets open and sets the flag
// pumpUp and session look at.
awaitable<void> pumpDown(std::shared_ptr<Pipe> pipe, ConnectionTable &table) {
    std::array<char, kChunk> buf;
    for (;;) {
        ec_t ec;
        const auto n =
            co_await pipe->upstream->async_read_some(asio::buffer(buf), asio::redirect_error(asio::use_awaitable, ec));
        if (ec) {
            pipe->closeBoth();
            co_return;
        }
        std::size_t allowed = n;
        if (pipe->freezeAfter >= 0) {
            const auto left = pipe->freezeAfter - pipe->conn->download;
            // With freezeAfter 20000, download at 16384 and 16384 bytes just read, left is 3616,
            // so 3616 bytes are delivered and the pipe freezes. If the limit falls exactly on the
            // end of a read, the next read is allowed 0 bytes and freezes then.
            allowed = static_cast<std::size_t>(
                std::max<std::int64_t>(0, std::min<std::int64_t>(left, static_cast<std::int64_t>(n))));
        }
        if (allowed > 0) {
            co_await asio::async_write(*pipe->client, asio::buffer(buf.data(), allowed),
                                       asio::redirect_error(asio::use_awaitable, ec));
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

// Reply codes of the SOCKS5 standard: 2 is not allowed by the rules, 4 is host unreachable and 5
// is connection refused, which also covers errors not named here.
std::uint8_t socksReplyCode(const std::string &err) {
    if (err == "rejected" || err == "blocked") return 0x02;
    if (err == "dns_failed") return 0x04;
    return 0x05;
}

}  // namespace

awaitable<void> MixedPort::session(std::shared_ptr<tcp::socket> client) {
    ec_t ec;
    auto opened = co_await readInbound(*client);
    if (!opened) co_return;
    const auto kind = opened->kind;
    // These references point into opened, which lives in the coroutine frame and so stays valid
    // across the co_awaits below.
    const Inbound &target = *opened;
    const std::string &forward = opened->forward;
    const std::string &typeName = opened->typeName;

    const auto decision = _context.decide(target.host);
    Connection c;
    c.id = newConnectionId();
    c.start = isoNow();
    // A client may have left already; with an error code the call then yields an empty endpoint
    // instead of throwing.
    ec_t ignored;
    const auto remote = client->remote_endpoint(ignored);
    ec_t notAnAddress;
    (void)asio::ip::make_address(target.host, notAnAddress);
    // Decides which metadata field carries the target: an IP literal goes to destinationIP and
    // leaves host empty, a name does the reverse.
    const bool hostIsIp = !notAnAddress;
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
    // The pipe owns the connection and the connection owns this callback, so a strong pointer here
    // would form a cycle and neither would be freed.
    c.close = [weak = std::weak_ptr<Pipe>(pipe)] {
        if (auto p = weak.lock()) p->closeBoth();
    };
    auto &table = _context.connections();
    // Registered before dialling, so the connection can be seen and closed while the dial is
    // pending. From here on each way out has to call table.remove.
    auto conn = table.add(std::move(c));
    pipe->conn = conn;
    _context.connectionOpened(*conn);
    const std::string where = target.host + ":" + std::to_string(target.port);
    _context.log("info", "[TCP] " + remote.address().to_string() + ":" + std::to_string(remote.port()) + " --> " +
                             where + " match " + decision.choice.rule + " using " + decision.via.chains.back() + "[" +
                             decision.via.node + "]");

    auto outcome = co_await dialThrough(decision.via, decision.blocked, target.host, target.port, nullptr);
    if (outcome.kind == DialOutcome::Kind::Failed) {
        _context.log("warning", "[TCP] dial " + decision.via.node + " to " + where + " failed: " + outcome.err);
        if (kind == InboundKind::Socks5) {
            // Ten bytes: version, code, a reserved zero, address type 1 for IPv4, then four
            // address and two port bytes left at zero.
            const std::array<char, 10> reply{
                0x05, static_cast<char>(socksReplyCode(outcome.err)), 0, 0x01, 0, 0, 0, 0, 0, 0};
            co_await asio::async_write(*client, asio::buffer(reply), asio::redirect_error(asio::use_awaitable, ec));
        } else {
            co_await asio::async_write(*client, asio::buffer(kBadGateway, sizeof kBadGateway - 1),
                                       asio::redirect_error(asio::use_awaitable, ec));
        }
        pipe->closeBoth();
        table.remove(conn->id);
        co_return;
    }
    // Success is reported once the dial has not failed, which includes Hold. A plain HTTP client
    // gets nothing here, since the target's own response is its answer.
    if (kind == InboundKind::Socks5) {
        const std::array<char, 10> reply{0x05, 0x00, 0, 0x01, 0, 0, 0, 0, 0, 0};
        co_await asio::async_write(*client, asio::buffer(reply), asio::redirect_error(asio::use_awaitable, ec));
    } else if (kind == InboundKind::Connect) {
        static const char ok[] = "HTTP/1.1 200 Connection established\r\n\r\n";
        co_await asio::async_write(*client, asio::buffer(ok, sizeof ok - 1),
                                   asio::redirect_error(asio::use_awaitable, ec));
    }
    // ec tells of a failed reply; closed tells that the connection was closed through the table
    // while the dial or the reply was pending.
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
    // Both fields must be set before the pumps start: pumpDown uses upstream without a null test,
    // and pumpUp would swallow the data without it.
    pipe->upstream = outcome.socket;
    pipe->freezeAfter = outcome.freezeAfter;
    // Sent before pumpUp starts, so these bytes reach the target ahead of whatever is read from
    // the client next.
    if (!forward.empty()) {
        co_await asio::async_write(*pipe->upstream, asio::buffer(forward),
                                   asio::redirect_error(asio::use_awaitable, ec));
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
        // The loop polls the flags, and the timer gives the io_context back to pumpDown between
        // looks, which sets closed when the target ends or frozen when the limit is hit.
        asio::steady_timer wait(_io, std::chrono::milliseconds(20));
        co_await wait.async_wait(asio::redirect_error(asio::use_awaitable, ec));
    }
    pipe->closeBoth();
    table.remove(conn->id);
}

}  // namespace pelko::standin
