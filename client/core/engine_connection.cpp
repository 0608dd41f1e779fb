#include "core/engine_connection.h"

#include <algorithm>

EngineConnection::EngineConnection(QTcpSocket *socket) : _socket(socket) { _socket->setParent(nullptr); }

EngineConnection::~EngineConnection() {
    if (_socket) {
        _socket->disconnect(this);
        _socket->abort();
    }
}

void EngineConnection::start(Handlers handlers) {
    _handlers = std::move(handlers);
    // Unbounded, the socket would copy all the system holds in one turn.
    _socket->setReadBufferSize(readChunkBytes);
    connect(_socket.get(), &QTcpSocket::readyRead, this, &EngineConnection::readAvailable);
    connect(_socket.get(), &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        // The peer closing is the end of input, not a failure.
        if (e == QAbstractSocket::RemoteHostClosedError) return;
        if (_handlers.onSocketError) _handlers.onSocketError(_socket->errorString());
    });
    connect(_socket.get(), &QTcpSocket::disconnected, this, &EngineConnection::finish);
    readAvailable();
    if (_socket->state() != QAbstractSocket::ConnectedState) finish();
}

void EngineConnection::close() {
    if (_socket) _socket->close();
    finish();
}

void EngineConnection::readAvailable() {
    readChunk();
    if (_ended || !_socket || !_socket->isOpen() || _socket->bytesAvailable() == 0 || _moreQueued) return;
    // The socket announces only bytes that arrive later: what it holds now is
    // read in the next turn, after the events already waiting.
    _moreQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            _moreQueued = false;
            readAvailable();
        },
        Qt::QueuedConnection);
}

void EngineConnection::readChunk() {
    if (_ended || !_socket || !_socket->isOpen()) return;
    // Sized to what is there: a read of the whole chunk would allocate all of
    // it for a short line and keep it while the line's buffer lives.
    QByteArray bytes = _socket->read(std::min(readChunkBytes, _socket->bytesAvailable()));
    if (bytes.isEmpty()) return;
    auto chunk = _splitter.feed(std::move(bytes));
    // A dropped line is reported in its place among the lines.
    auto dropped = chunk.dropped.cbegin();
    for (qsizetype i = 0; i <= chunk.lines.size(); ++i) {
        for (; dropped != chunk.dropped.cend() && dropped->after == i; ++dropped)
            if (_handlers.onReadError) _handlers.onReadError(dropped->error);
        if (i < chunk.lines.size() && _handlers.onLine) _handlers.onLine(std::move(chunk.lines[i]));
    }
}

void EngineConnection::finish() {
    if (_ended) return;
    // The end of input: what is still buffered is read now, in order, before
    // the end is reported. A handler may end the connection meanwhile.
    while (!_ended && _socket && _socket->isOpen() && _socket->bytesAvailable() > 0) readChunk();
    if (_ended) return;
    _ended = true;
    for (auto &line : _splitter.finish())
        if (_handlers.onLine) _handlers.onLine(std::move(line));
    if (_handlers.onEnd) _handlers.onEnd();
}
