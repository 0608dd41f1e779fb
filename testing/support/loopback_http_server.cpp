/*
 * Collects the bytes of each socket in its own buffer, cuts whole requests from it, asks the
 * handler for a reply and carries that out from a timer. Everything runs on the event loop, so a
 * test has to keep it turning to get answers. _unanswered goes up when a request is read and down
 * when act runs, which lets openConnections tell waiting connections from idle ones.
 */
#include "support/loopback_http_server.h"

#include <QPointer>
#include <QSslServer>
#include <QTimer>

#include <algorithm>

#include <optional>

namespace pelko::testing {
namespace {

// Statuses not listed, such as the 206 and 416 of ranged, go out with the default phrase; the
// number carries the meaning.
QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 302:
        return "Found";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    default:
        return "Status";
    }
}

// One whole request from the front of the buffer (taken out of it), if there is one.
std::optional<HttpRequestSeen> takeRequest(QByteArray &buffer) {
    // For "POST /a HTTP/1.1" with "Content-Length: 3", the blank line is found at 35, the body
    // starts at 39 and 42 bytes are needed. Until they are there the buffer stays untouched, and
    // the next read parses it again from the start.
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0) return std::nullopt;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    HttpRequestSeen request;
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.target = first.value(1);
    // Splitting at '\n' leaves a '\r' that trimmed() removes. Of a repeated header the last value
    // stays, and a line without a name before its colon is skipped.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    const qsizetype length = request.headers.value("content-length", "0").toLongLong();
    if (buffer.size() < end + 4 + length) return std::nullopt;
    request.body = buffer.mid(end + 4, length);
    buffer.remove(0, end + 4 + length);
    return request;
}

}  // namespace

// The values follow the order of HttpReply's fields, so reordering those means changing this and
// the other factories.
HttpReply HttpReply::withStatus(int status, QByteArray body) {
    return HttpReply{Kind::answer, status, {}, std::move(body), {}, {}};
}

// With 10 bytes, "bytes=2-20" is capped to 2-9 and gives 8 bytes, "bytes=5-" runs to 9, and
// "bytes=10-12" gets a 416. A form it can't read, such as "bytes=-5" or a list of ranges, gets the
// whole resource with 200.
HttpReply HttpReply::ranged(const HttpRequestSeen &request, const QByteArray &resource) {
    const QByteArray range = request.headers.value("range").trimmed();
    if (!range.startsWith("bytes=")) return ok(resource);
    const QList<QByteArray> ends = range.mid(6).split('-');
    if (ends.size() != 2) return ok(resource);
    bool firstOk = false;
    const qsizetype size = resource.size();
    const qsizetype first = ends[0].toLongLong(&firstOk);
    bool lastOk = false;
    qsizetype last = ends[1].isEmpty() ? size - 1 : ends[1].toLongLong(&lastOk);
    if (!firstOk || (!ends[1].isEmpty() && !lastOk) || first > last) return ok(resource);
    if (first >= size)
        return withStatus(416).withHeader("Content-Range", "bytes */" + QByteArray::number(qint64(size)));
    last = std::min(last, size - 1);
    return withStatus(206, resource.mid(first, last - first + 1))
        .withHeader("Content-Range", "bytes " + QByteArray::number(qint64(first)) + '-' +
                                         QByteArray::number(qint64(last)) + '/' + QByteArray::number(qint64(size)));
}

HttpReply HttpReply::redirect(const QByteArray &location) { return withStatus(302).withHeader("Location", location); }

LoopbackHttpServer::LoopbackHttpServer(Handler handler, std::optional<QSslConfiguration> tls,
                                       const QHostAddress &address)
    : _handler(std::move(handler)), _tls(tls.has_value()) {
    if (tls) {
        auto server = std::make_unique<QSslServer>();
        server->setSslConfiguration(*tls);
        _server = std::move(server);
    } else {
        _server = std::make_unique<QTcpServer>();
    }
    _server->listen(address, 0);
    connect(_server.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket *socket = _server->nextPendingConnection()) {
            // Sockets start as children of _server, which is destroyed after the two hashes. Moved
            // here, they live until the QObject base goes, when the destroyed handler below is
            // already disconnected and can't touch dead hashes.
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
            connect(socket, &QObject::destroyed, this, [this, socket] {
                _buffers.remove(socket);
                _unanswered.remove(socket);
            });
        }
    });
}

int LoopbackHttpServer::openConnections() const {
    int n = 0;
    // The state is checked because a client that leaves a hung request behind never has its count
    // lowered.
    for (auto it = _unanswered.cbegin(); it != _unanswered.cend(); ++it)
        if (it.value() > 0 && it.key()->state() == QAbstractSocket::ConnectedState) ++n;
    return n;
}

void LoopbackHttpServer::onReadable(QTcpSocket *socket) {
    QByteArray &buffer = _buffers[socket];
    buffer += socket->readAll();
    while (const auto request = takeRequest(buffer)) {
        _requests.append(*request);
        const HttpReply reply = _handler(*request);
        // Counted before the hang check, so a request that is never answered shows up as waiting.
        ++_unanswered[socket];
        if (reply.kind == HttpReply::Kind::hang) continue;
        QPointer<QTcpSocket> guard(socket);
        // The socket may be deleted during the delay, hence the guard. Even a delay of 0 goes
        // through the event loop.
        QTimer::singleShot(reply.delay, this, [this, guard, reply] {
            if (guard) act(guard, reply);
        });
        if (reply.kind == HttpReply::Kind::drop) return;
    }
}

void LoopbackHttpServer::act(QTcpSocket *socket, const HttpReply &reply) {
    // Lowered before the state check, so the count also balances when the client has left.
    --_unanswered[socket];
    if (socket->state() != QAbstractSocket::ConnectedState) return;  // the client gave up first
    if (reply.kind == HttpReply::Kind::drop) {
        socket->abort();
        return;
    }
    if (reply.kind == HttpReply::Kind::raw) {
        socket->write(reply.body);
        return;
    }
    if (reply.kind == HttpReply::Kind::drip) {
        socket->write(reply.body);
        QPointer<QTcpSocket> guard(socket);
        // The timer has to outlive this call, so _drips keeps it as long as the server lives;
        // after a disconnect its ticks write nothing.
        _drips.push_back(Clock::instance().createTimer([guard] {
            if (guard && guard->state() == QAbstractSocket::ConnectedState) guard->write("x");
        }));
        _drips.back()->start(reply.every, true);
        return;
    }
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    for (const auto &[name, value] : reply.headers) out += name + ": " + value + "\r\n";
    // The length tells a keep-alive client where the body ends, so a handler needn't add that
    // header itself.
    out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n\r\n" + reply.body;
    socket->write(out);
}

}  // namespace pelko::testing
