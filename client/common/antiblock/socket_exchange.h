#pragma once

#include "common/antiblock/gw_error.h"

#include <QAbstractSocket>
#include <QByteArray>

#include <qcoro/qcorotask.h>

#include <chrono>

// Writes the request head and body, then reads until the peer closes, all
// within `limit`; more than `maxBytes` of answer fails (the peer is cut off).
// On time-out the socket is aborted and the failure is a time-out error "HTTP
// exchange timed out".
QCoro::Task<GwOutcome<QByteArray>> exchangeSocket(QAbstractSocket *socket, QByteArray head, QByteArray body,
                                                  std::chrono::milliseconds limit, qint64 maxBytes);

// The platform error a socket reports, in the gateway's error vocabulary.
[[nodiscard]] GwError socketError(QAbstractSocket::SocketError error, const QString &message);
