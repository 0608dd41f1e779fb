#pragma once

#include "common/antiblock/endpoint.h"
#include "common/antiblock/gw_error.h"
#include "common/antiblock/http_response.h"

#include <QList>
#include <QPair>
#include <QSslCertificate>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

// The limits of the transport; tests pass short ones. File fetches and DoH
// lookups use them phase by phase too: the connection within the connect
// limit, then the answer's head and then its body each within the exchange
// limit.
struct TransportLimits {
    std::chrono::milliseconds connectTimeout{10'000};   // TCP connect, and separately the TLS handshake
    std::chrono::milliseconds exchangeTimeout{25'000};  // write the request, read the answer
    qint64 maxAnswerBytes = 32LL * 1024 * 1024;
    qint64 maxDohBytes = 64LL * 1024;
    qint64 maxFetchBytes = 1024LL * 1024;  // emergency manifests and rescue bundles
};

using GwHeaders = QList<QPair<QString, QString>>;

// The gateway's own HTTPS: one TCP connection to one IP literal of an endpoint,
// TLS with the endpoint's server name (and its pin when it has one), one
// hand-written HTTP/1.1 POST, the whole answer read until the server closes.
// No connection is reused. Also the two plain HTTPS helpers: fallback files and
// DNS-over-HTTPS lookups.
class AntiblockTransport {
public:
    // `extraCa` joins the system's roots (test builds and local runs).
    explicit AntiblockTransport(TransportLimits limits = {}, QList<QSslCertificate> extraCa = {});

    // Fails with a layerException: tcp_connect, tls_handshake or http_io.
    QCoro::Task<GwOutcome<GwResponse>> requestOnce(QByteArray body, Endpoint endpoint, QString path, GwHeaders headers,
                                                   QString ip);
    // GET over ordinary HTTPS; none on any failure, a status other than 200 or
    // an answer above maxFetchBytes.
    QCoro::Task<std::optional<QString>> fetchText(QString url);
    // IPv4 addresses of `host` from the endpoint's resolver; never fails, leaves
    // the reason in lastDohError.
    QCoro::Task<QStringList> resolveViaDoh(Endpoint endpoint, QString host);

    [[nodiscard]] const std::optional<GwError> &lastDohError() const { return _lastDohError; }
    [[nodiscard]] const TransportLimits &limits() const { return _limits; }

    // The request head exactly as written to the wire.
    [[nodiscard]] static QByteArray buildHead(const QString &path, const QString &host, const GwHeaders &headers,
                                              qint64 bodyLength);

private:
    struct Fetched {
        int status = 0;
        QByteArray body;
    };
    QCoro::Task<GwOutcome<Fetched>> httpsGet(QUrl url, QList<QPair<QByteArray, QByteArray>> headers, qint64 cap);

    TransportLimits _limits;
    QList<QSslCertificate> _extraCa;  // beside the system's roots (trusted_roots.h)
    std::optional<GwError> _lastDohError;
};
