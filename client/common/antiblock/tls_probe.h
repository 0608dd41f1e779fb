#pragma once

#include <QList>
#include <QSslCertificate>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

// One reachability probe: a TCP connection and, when a server name is given, a
// TLS handshake for that name with normal certificate verification.
struct TlsProbeSpec {
    QString address;  // IP literal, or a host name for the system resolver
    int port = 443;
    QString serverName;                 // empty: TCP only
    QList<QSslCertificate> extraRoots;  // trusted beside the system's roots
    std::chrono::milliseconds connectLimit{1200};
    std::chrono::milliseconds handshakeLimit{1200};
};

// Milliseconds the probe took, or none when any step failed or ran out of
// time. The connection is closed in every case.
QCoro::Task<std::optional<qint64>> tlsProbe(TlsProbeSpec spec);
