#pragma once

// A small HTTP/1.1 server and a recording proxy on 127.0.0.1 for the request
// tests. Both answer from the test's own event loop.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <memory>

struct SeenRequest {
    QByteArray method;
    QByteArray target;                     // as sent: a path, an absolute URI, or host:port for CONNECT
    QMap<QByteArray, QByteArray> headers;  // lower-cased names
};

// What the server does with one request.
struct Reply {
    enum Kind { answer, silent, close } kind = answer;
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int delayMs = 0;

    static Reply ok(QByteArray body) { return Reply{answer, 200, {}, std::move(body), 0}; }
    static Reply withStatus(int status, QByteArray body = {}) { return Reply{answer, status, {}, std::move(body), 0}; }
    static Reply redirect(const QByteArray &location) { return Reply{answer, 302, {{"Location", location}}, {}, 0}; }
    static Reply hang() { return Reply{silent, 0, {}, {}, 0}; }
    static Reply drop() { return Reply{close, 0, {}, {}, 0}; }
};

class LoopbackHttp : public QObject {
public:
    using Handler = std::function<Reply(const SeenRequest &)>;
    explicit LoopbackHttp(Handler handler);

    [[nodiscard]] quint16 port() const { return _server.serverPort(); }
    [[nodiscard]] QByteArray base() const { return "http://127.0.0.1:" + QByteArray::number(port()); }
    [[nodiscard]] const QList<SeenRequest> &seen() const { return _seen; }
    [[nodiscard]] int openConnections() const;

private:
    void onReadable(QTcpSocket *socket);

    Handler _handler;
    QTcpServer _server;
    QList<SeenRequest> _seen;
    QList<QPointer<QTcpSocket>> _sockets;
    QMap<QTcpSocket *, QByteArray> _buffers;
};
