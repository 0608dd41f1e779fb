#include "common/bounded_reply.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QVariant>

#include <algorithm>

void boundReadBuffer(QNetworkReply &reply) { reply.setReadBufferSize(replyReadBufferBytes); }

BoundedBody::BoundedBody(QNetworkReply &reply, qint64 cap, Keep keep, std::function<void()> overCap)
    : _reply(reply), _cap(cap), _keep(keep), _overCap(std::move(overCap)) {
    boundReadBuffer(reply);
    QObject::connect(&reply, &QIODevice::readyRead, &_context, [this] { take(); });
}

void BoundedBody::drain() { take(); }

void BoundedBody::take() {
    while (_reply.bytesAvailable() > 0) {
        // Exactly what is there: a piece read with a larger size keeps that
        // size as its capacity.
        const QByteArray piece = _reply.read(std::min(_reply.bytesAvailable(), replyReadBufferBytes));
        if (piece.isEmpty()) return;
        if (_over) continue;  // read and dropped: the reply's buffer must not fill and stall the abort
        _received += piece.size();
        if (_cap > 0 && _received > _cap) {
            _over = true;
            _body = QByteArray();
            if (_overCap) _overCap();
            continue;
        }
        if (_keep != Keep::body) continue;
        if (_body.capacity() == 0) _body.reserve(room());
        _body += piece;
    }
}

qint64 BoundedBody::room() const {
    const QVariant announced = _reply.header(QNetworkRequest::ContentLengthHeader);
    const qint64 length = announced.isValid() ? announced.toLongLong() : -1;
    if (length >= 0 && (_cap <= 0 || length <= _cap)) return length;
    return _cap > 0 ? _cap : 0;
}
