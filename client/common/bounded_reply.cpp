#include "common/bounded_reply.h"

#include <QNetworkReply>

void boundReadBuffer(QNetworkReply &reply) { reply.setReadBufferSize(replyReadBufferBytes); }

BoundedBody::BoundedBody(QNetworkReply &reply, qint64 cap, Keep keep, std::function<void()> overCap)
    : _reply(reply), _cap(cap), _keep(keep), _overCap(std::move(overCap)) {
    boundReadBuffer(reply);
    QObject::connect(&reply, &QIODevice::readyRead, &_context, [this] { take(); });
}

void BoundedBody::drain() { take(); }

void BoundedBody::take() {
    while (_reply.bytesAvailable() > 0) {
        const QByteArray piece = _reply.read(replyReadBufferBytes);
        if (piece.isEmpty()) return;
        if (_over) continue;  // read and dropped: the reply's buffer must not fill and stall the abort
        _received += piece.size();
        if (_cap > 0 && _received > _cap) {
            _over = true;
            _body.clear();
            if (_overCap) _overCap();
            continue;
        }
        if (_keep == Keep::body) _body += piece;
    }
}
