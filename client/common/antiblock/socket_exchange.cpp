/*
 * Runs one write-then-read exchange on a socket its caller has connected, and maps Qt's socket
 * errors to the gateway's. Signal handlers gather the bytes and fire a latch; the coroutine waits
 * on that latch and turns the outcome into bytes or an error. The end of the answer is the peer's
 * close, not a length, so the request must make the peer close. The caller keeps the socket alive
 * until the task ends.
 */
#include "common/antiblock/socket_exchange.h"

#include "common/antiblock/wait_latch.h"

#include <cerrno>

using namespace Qt::StringLiterals;

namespace {
enum Outcome { kClosed = 1, kError = 2, kTooBig = 3 };
}

GwError socketError(QAbstractSocket::SocketError error, const QString &message) {
    using K = GwError::Kind;
    // The three cases with a plain errno counterpart carry it along, so callers can tell a refused
    // connection from a reset one without reading the message.
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return GwError::platform(K::socket, message, ECONNREFUSED);
    case QAbstractSocket::RemoteHostClosedError:
        return GwError::platform(K::socket, message, ECONNRESET);
    case QAbstractSocket::NetworkError:
        return GwError::platform(K::socket, message, ENETUNREACH);
    case QAbstractSocket::HostNotFoundError:
        return GwError::platform(K::socket, u"Failed host lookup: "_s + message);
    case QAbstractSocket::SocketTimeoutError:
        return GwError::platform(K::timeout, message);
    case QAbstractSocket::SslHandshakeFailedError:
        return GwError::platform(K::tlsHandshake, message);
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        return GwError::platform(K::tlsOther, message);
    default:
        return GwError::platform(K::socket, message);
    }
}

QCoro::Task<GwOutcome<QByteArray>> exchangeSocket(QAbstractSocket *socket, QByteArray head, QByteArray body,
                                                  std::chrono::milliseconds limit, qint64 maxBytes) {
    QByteArray data;
    GwLatch latch;
    const auto drain = [&] {
        data += socket->readAll();
        // Exactly maxBytes still passes; one byte more ends the exchange.
        if (data.size() > maxBytes) latch.fire(kTooBig);
    };
    QObject::connect(socket, &QIODevice::readyRead, &latch, drain);
    QObject::connect(socket, &QAbstractSocket::disconnected, &latch, [&] {
        drain();
        latch.fire(kClosed);
    });
    QObject::connect(socket, &QAbstractSocket::errorOccurred, &latch, [&](QAbstractSocket::SocketError e) {
        // The peer closing is how every answer ends.
        drain();
        latch.fire(e == QAbstractSocket::RemoteHostClosedError ? kClosed : kError);
    });
    socket->write(head);
    if (!body.isEmpty()) socket->write(body);
    socket->flush();
    // A socket that closed before the handlers were connected sends no further signal. Without
    // this check the wait would run to its limit, and bytes already received would be lost.
    if (socket->state() == QAbstractSocket::UnconnectedState) {
        drain();
        latch.fire(kClosed);
    }
    auto wait = waitLatch(&latch, limit);
    const int outcome = co_await wait;
    // Cut before abort() below, which would otherwise emit signals into the handlers again.
    QObject::disconnect(socket, nullptr, &latch, nullptr);
    switch (outcome) {
    case kClosed:
        // A peer that closes without sending anything gives an empty array as a success; judging
        // the content is left to the caller.
        co_return data;
    case kTooBig:
        socket->abort();
        co_return GwError::platform(GwError::Kind::httpProtocol,
                                    u"answer larger than "_s + QString::number(maxBytes) + u" bytes"_s);
    case kError:
        co_return socketError(socket->error(), socket->errorString());
    default:
        socket->abort();
        co_return GwError::timeoutAfter(u"HTTP exchange timed out"_s, limit.count());
    }
}
