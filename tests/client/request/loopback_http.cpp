#include "loopback_http.h"

#include <QTimer>

LoopbackHttp::LoopbackHttp(Handler handler) : _handler(std::move(handler)) {
    _server.listen(QHostAddress::LocalHost, 0);
    connect(&_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = _server.nextPendingConnection()) {
            socket->setParent(this);
            _sockets.append(socket);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
        }
    });
}

int LoopbackHttp::openConnections() const {
    int n = 0;
    for (const auto &s : _sockets)
        if (s && s->state() == QAbstractSocket::ConnectedState) ++n;
    return n;
}

void LoopbackHttp::onReadable(QTcpSocket *socket) {
    QByteArray &buffer = _buffers[socket];
    buffer += socket->readAll();
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0) return;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    buffer.remove(0, end + 4);
    SeenRequest seen;
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    seen.method = first.value(0);
    seen.target = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0) seen.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    _seen.append(seen);
    const Reply reply = _handler(seen);
    if (reply.kind == Reply::silent) return;
    QPointer<QTcpSocket> guard(socket);
    QTimer::singleShot(reply.delayMs, this, [guard, reply] {
        if (!guard) return;
        if (reply.kind == Reply::close) {
            guard->abort();
            return;
        }
        QByteArray raw = "HTTP/1.1 " + QByteArray::number(reply.status) + " X\r\n";
        for (const auto &[name, value] : reply.headers) raw += name + ": " + value + "\r\n";
        raw += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
        raw += reply.body;
        guard->write(raw);
        guard->disconnectFromHost();
    });
}
