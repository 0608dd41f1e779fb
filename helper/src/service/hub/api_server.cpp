// Boost 1.74's headers rely on std::exchange without including <utility>.
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <array>
#include <thread>
#include <vector>

#include "service/hub/api_server.h"
#include "service/hub/caller_gate.h"
#include "service/hub/hub.h"
#include "service/hub/session_table.h"

namespace pelko::helper {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// An absent header gives nullopt, an empty one an empty view. The view points into the request, so
// it lasts only as long as the parser that holds it.
std::optional<std::string_view> headerOf(const http::request<http::string_body> &req, http::field f) {
    const auto it = req.find(f);
    if (it == req.end()) return std::nullopt;
    return std::string_view(it->value().data(), it->value().size());
}

TcpEndpoint toEndpoint(const tcp::endpoint &e) {
    return {e.address().is_v4() ? e.address().to_v4().to_uint() : 0u, e.port()};
}

// One connection, looping through readNext, onRead and send until an error, a reply without
// keep-alive or an eviction ends it. Each pending operation holds a shared_ptr to the session,
// which keeps it alive; once the last is gone, the destructor takes it out of the table.
class Session : public Evictable, public std::enable_shared_from_this<Session> {
public:
    Session(tcp::socket socket, Hub &hub, const ServerLimits &limits, SessionTable &table, CallerGate &gate)
        : _stream(std::move(socket)), _hub(hub), _limits(limits), _table(table), _gate(gate) {}
    ~Session() override { _table.remove(this); }
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    void evict() override {
        // Closes on the connection's own strand, since the evicting thread may be another one and
        // the stream must not be used by two at once.
        asio::post(_stream.get_executor(), [self = shared_from_this()] { self->close(); });
    }

    void begin() {
        beast::error_code ec;
        _peer = _stream.socket().remote_endpoint(ec);
        if (!ec) _local = _stream.socket().local_endpoint(ec);
        if (ec) return;
        readNext();
    }

private:
    void readNext() {
        // A parser serves one message, so each request gets a new one. _buffer is kept, because it
        // may already hold the start of the next request.
        _parser.emplace();
        _parser->body_limit(_limits.maxBody);
        _table.waiting(this);
        // With the defaults this is 30 s, or min(30 s, 2 s) = 2 s under pressure; the min keeps an
        // idle limit shorter than pressuredIdle in force.
        _stream.expires_after(_table.underPressure() ? std::min(_limits.idle, _limits.pressuredIdle) : _limits.idle);
        http::async_read(_stream, _buffer, *_parser,
                         [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onRead(ec); });
    }

    void onRead(beast::error_code ec) {
        _table.busy(this);
        if (ec) {
            // A body that cannot be taken (too large, malformed framing) is
            // answered; a peer that left or fell silent is just dropped.
            if (ec == http::error::body_limit ||
                (_parser->is_header_done() &&
                 ec.category() == http::make_error_code(http::error::body_limit).category() &&
                 ec != http::error::end_of_stream && ec != http::error::partial_message)) {
                // 11 is HTTP/1.1 in Beast's numbering. Keep-alive is off because the unread rest
                // of the body would be taken for the next request.
                send({400, std::string(kTextContentType), "Request body read error: " + ec.message(), {}}, false, 11);
                return;
            }
            close();
            return;
        }
        const auto &req = _parser->get();
        HubRequest request;
        request.method = std::string_view(req.method_string().data(), req.method_string().size());
        request.target = std::string_view(req.target().data(), req.target().size());
        request.host = headerOf(req, http::field::host);
        request.hasOrigin = req.find(http::field::origin) != req.end();
        request.contentType = headerOf(req, http::field::content_type);
        request.body = req.body();
        request.localPort = _local.port();
        const bool keepAlive = req.keep_alive();
        const unsigned version = req.version();
        if (auto early = _hub.screen(request)) {
            send(std::move(*early), keepAlive, version);
            return;
        }
        // The request's texts live in the parser, which stays as it is until
        // the reply has been sent.
        _gate.check(toEndpoint(_peer), toEndpoint(_local),
                    [self = shared_from_this(), request, keepAlive, version](std::optional<Caller> caller) {
                        // This runs on a gate worker, so a slow route holds no io thread. Only the
                        // reply goes back to the stream's strand, and no read is pending
                        // meanwhile, so the parser's texts stay valid.
                        HubReply reply = self->_hub.run(request, caller);
                        asio::post(self->_stream.get_executor(),
                                   [self, reply = std::move(reply), keepAlive, version]() mutable {
                                       self->send(std::move(reply), keepAlive, version);
                                   });
                    });
    }

    void send(HubReply reply, bool keepAlive, unsigned version) {
        // With maxRefusals at 3, the third 403 is still sent, but as the last reply. The count
        // covers the whole connection; a successful request does not reset it.
        if (reply.status == 403 && ++_refusals >= _limits.maxRefusals) keepAlive = false;
        // The asynchronous write refers to _response after send() has returned, so it is a member
        // and not a local. Replacing it clears the previous reply's headers.
        _response = {};
        _response.version(version);
        _response.result(static_cast<http::status>(reply.status));
        if (!reply.contentType.empty()) _response.set(http::field::content_type, reply.contentType);
        if (!reply.allow.empty()) _response.set(http::field::allow, reply.allow);
        _response.body() = std::move(reply.body);
        _response.keep_alive(keepAlive);
        _response.prepare_payload();
        _stream.expires_after(_limits.idle);
        http::async_write(_stream, _response,
                          [self = shared_from_this(), keepAlive](beast::error_code ec, std::size_t) {
                              if (ec) {
                                  self->close();
                                  return;
                              }
                              if (!keepAlive) {
                                  self->lingerAndClose();
                                  return;
                              }
                              self->readNext();
                          });
    }

    // Closing with unread request bytes would reset the connection and could
    // destroy the reply on its way; read and drop what the peer still sends,
    // for a short while, first.
    void lingerAndClose() {
        _table.waiting(this);
        beast::error_code ec;
        _stream.socket().shutdown(tcp::socket::shutdown_send, ec);
        // Set once and not renewed by drain(), so the whole linger ends within 2 s, however
        // steadily the peer keeps sending.
        _stream.expires_after(std::min<std::chrono::milliseconds>(_limits.idle, std::chrono::seconds(2)));
        drain();
    }

    void drain() {
        _stream.async_read_some(asio::buffer(_discard), [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) {
                self->_stream.close();
                return;
            }
            self->drain();
        });
    }

    // Cancels a pending read or write, whose handler then runs with an error and lets go of the
    // session. The shutdown's error is ignored, as the peer may already be gone.
    void close() {
        beast::error_code ec;
        _stream.socket().shutdown(tcp::socket::shutdown_send, ec);
        _stream.close();
    }

    beast::tcp_stream _stream;
    beast::flat_buffer _buffer;
    std::array<char, 4096> _discard{};
    std::optional<http::request_parser<http::string_body>> _parser;
    http::response<http::string_body> _response;
    Hub &_hub;
    const ServerLimits &_limits;
    SessionTable &_table;
    CallerGate &_gate;
    unsigned _refusals = 0;
    tcp::endpoint _peer;
    tcp::endpoint _local;
};

}  // namespace

struct ApiServer::Impl {
    Impl(Hub &h, ServerLimits l) : hub(h), limits(l), sessions(l.maxSessions) {}

    void accept() {
        // Each connection gets a strand of its own, so its completion handlers do not overlap
        // although several threads run io.
        acceptor.async_accept(asio::make_strand(io), [this](beast::error_code ec, tcp::socket socket) {
            if (!acceptor.is_open()) return;
            if (ec) {
                // Out of descriptors the pending connection stays queued and
                // the next accept fails at once: wait, or the loop spins.
                backoff.expires_after(limits.acceptBackoff);
                backoff.async_wait([this](beast::error_code waited) {
                    if (!waited) accept();
                });
                return;
            }
            auto session = std::make_shared<Session>(std::move(socket), hub, limits, sessions, gate);
            // Refused: every open connection is handling a request; this one
            // closes as it goes.
            if (sessions.admit(session)) session->begin();
            accept();
        });
    }

    Hub &hub;
    ServerLimits limits;
    // Before the context: sessions that end with it still find their table.
    SessionTable sessions;
    asio::io_context io;
    tcp::acceptor acceptor{io};
    asio::steady_timer backoff{io};
    // After the context: at its end it waits for the routes it runs, and the
    // sessions its queue holds still find their context.
    CallerGate gate{limits.callerWorkers, limits.refusalsPerAccount, limits.refusalWindow};
};

ApiServer::ApiServer(Hub &hub, ServerLimits limits) : _impl(std::make_unique<Impl>(hub, limits)) {}
ApiServer::~ApiServer() = default;

// Each step runs only if those before it succeeded, so ec keeps the first error. A failure closes
// the acceptor again, since open() would fail on one still open.
std::optional<std::string> ApiServer::bind(std::uint16_t port) {
    const tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), port);
    beast::error_code ec;
    auto &acceptor = _impl->acceptor;
    acceptor.open(endpoint.protocol(), ec);
#ifndef _WIN32
    // On Windows this option would let another program take the port over.
    if (!ec) acceptor.set_option(asio::socket_base::reuse_address(true), ec);
#endif
    if (!ec) acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        beast::error_code ignored;
        acceptor.close(ignored);
        return ec.message();
    }
    return std::nullopt;
}

// Asks the system instead of remembering bind's argument, so after bind(0) it gives the port that
// was picked. 0 when there is no bound socket.
std::uint16_t ApiServer::port() const {
    beast::error_code ec;
    const auto endpoint = _impl->acceptor.local_endpoint(ec);
    return ec ? 0 : endpoint.port();
}

void ApiServer::run(unsigned threads) {
    // Must come before io.run(), which returns at once when it has no work.
    _impl->accept();
    std::vector<std::thread> workers;
    // Starts at 1 because the calling thread serves too: threads = 4 starts three here, while 0
    // and 1 both leave the calling thread alone.
    for (unsigned i = 1; i < threads; ++i) workers.emplace_back([this] { _impl->io.run(); });
    _impl->io.run();
    for (auto &w : workers) w.join();
}

// Makes each io.run() return without running the handlers still queued, so run() can join its
// workers. Sessions held by those handlers go when the Impl is destroyed.
void ApiServer::stop() { _impl->io.stop(); }

}  // namespace pelko::helper
