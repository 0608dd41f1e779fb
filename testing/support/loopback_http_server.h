#pragma once

// A scripted HTTP/1.1 server on 127.0.0.1 for the answers a real server will
// not give on demand: an odd status, a redirect chain, an answer that comes
// late, cut short or never. It answers from the test's own event loop, keeps
// connections alive as HTTP/1.1 does, and records every request it reads.
// Given a TLS configuration (see tls_identity.h), it speaks HTTPS.

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTcpSocket>

#include "common/clock.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pelko::testing {

struct HttpRequestSeen {
    QByteArray method;
    QByteArray target;                      // as sent: a path, an absolute URI, or host:port for CONNECT
    QHash<QByteArray, QByteArray> headers;  // lower-case names
    QByteArray body;
};

// What the server does with one request.
struct HttpReply {
    enum class Kind {
        answer,  // status, headers and body
        hang,    // nothing: the request was read and waits for ever
        drop,    // the connection is closed without a word
        raw,     // `body` as it stands and nothing more (an answer cut short, a malformed one)
        drip,    // `body` as it stands, then one byte every `every` on the process's clock, never an end
    };
    Kind kind = Kind::answer;
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    std::chrono::milliseconds delay{0};  // before the server acts
    std::chrono::milliseconds every{0};  // a drip's pace

    static HttpReply ok(QByteArray body) { return withStatus(200, std::move(body)); }
    static HttpReply withStatus(int status, QByteArray body = {});
    static HttpReply redirect(const QByteArray &location);
    static HttpReply hang() { return HttpReply{Kind::hang, 0, {}, {}, {}, {}}; }
    static HttpReply drop() { return HttpReply{Kind::drop, 0, {}, {}, {}, {}}; }
    static HttpReply raw(QByteArray bytes) { return HttpReply{Kind::raw, 0, {}, std::move(bytes), {}, {}}; }
    // `head` (a status line and headers, maybe a first piece), then a byte at
    // a time on Clock::instance(): a fake clock sets the pace.
    static HttpReply drip(QByteArray head, std::chrono::milliseconds every) {
        return HttpReply{Kind::drip, 0, {}, std::move(head), {}, every};
    }
    // `resource` as a server honouring "Range: bytes=a-b" gives it: 206 with
    // that slice and its Content-Range, 416 past the end, 200 and all of it
    // without a range.
    static HttpReply ranged(const HttpRequestSeen &request, const QByteArray &resource);

    [[nodiscard]] HttpReply withHeader(QByteArray name, QByteArray value) && {
        headers.append({std::move(name), std::move(value)});
        return std::move(*this);
    }
};

class LoopbackHttpServer final : public QObject {
public:
    using Handler = std::function<HttpReply(const HttpRequestSeen &)>;

    // `address` another loopback address (127.0.0.2) stands for a second host.
    explicit LoopbackHttpServer(Handler handler, std::optional<QSslConfiguration> tls = std::nullopt,
                                const QHostAddress &address = QHostAddress(QHostAddress::LocalHost));

    [[nodiscard]] quint16 port() const { return _server->serverPort(); }
    // "http://127.0.0.1:<port>" (https with TLS), to put a path behind.
    [[nodiscard]] QByteArray base() const {
        return (_tls ? "https" : "http") + QByteArray("://") + _server->serverAddress().toString().toLatin1() + ':' +
               QByteArray::number(port());
    }
    [[nodiscard]] const QList<HttpRequestSeen> &requests() const { return _requests; }
    // Open connections on which a request still waits for its answer. Idle
    // ones do not count: the client's network stack keeps those as it likes.
    [[nodiscard]] int openConnections() const;

private:
    void onReadable(QTcpSocket *socket);
    void act(QTcpSocket *socket, const HttpReply &reply);

    Handler _handler;
    bool _tls = false;
    std::unique_ptr<QTcpServer> _server;
    QList<HttpRequestSeen> _requests;
    QHash<QTcpSocket *, QByteArray> _buffers;
    QHash<QTcpSocket *, int> _unanswered;
    std::vector<std::unique_ptr<ClockTimer>> _drips;
};

}  // namespace pelko::testing
