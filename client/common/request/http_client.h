#pragma once

// One HTTP client: a network access manager with its proxy behaviour and its
// User-Agent. Servers' certificates are always verified, redirects are
// followed up to five times (never from HTTPS down to HTTP, never to another
// scheme), no request is ever sent to the helper service on this computer (the
// first address and every hop are checked), and no time limit applies unless
// the caller sets one.

#include "common/cancel_token.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkProxyFactory;

struct HttpResponse {
    QUrl url;  // the address asked for
    int statusCode = 0;
    QMap<QString, QString> headers;  // lower-cased names; repeated headers joined by ", "
    QByteArray body;

    [[nodiscard]] std::optional<QString> header(const QString &name) const;
    bool operator==(const HttpResponse &) const = default;
};

enum class HttpFailure {
    none,
    badResponse,  // an answer with a status outside 200 to 299
    unknown,      // the network stack could not say what went wrong
    cancelled,    // the caller's token was cancelled
    timedOut,     // the caller's time limit or stall limit passed
    tooLarge,     // the body passed the caller's size cap
    refused,      // the address or a redirect led to the helper service, or to a refused scheme
    other,        // connection, TLS, proxy, redirect and protocol failures
};

struct HttpOutcome {
    HttpFailure failure = HttpFailure::none;
    HttpResponse response;  // status, headers and body as far as they arrived
    QString error;          // what went wrong, URLs reduced to their origins

    [[nodiscard]] bool ok() const { return failure == HttpFailure::none; }
};

struct GetOptions {
    std::optional<QString> userAgent;                // replaces the client's for this request
    std::optional<std::chrono::milliseconds> limit;  // the whole request
    std::optional<std::chrono::milliseconds> stall;  // the longest wait for the next bytes
    std::shared_ptr<CancelToken> cancel;
    qint64 maxBodyBytes = 64 * 1024 * 1024;
    QByteArray accept;
};

class HttpClient {
public:
    // `userAgent` is read for every request; an empty text sends none.
    // `proxy` decides the proxy per connection; none means always direct.
    // `helperPort` is where the helper service listens on this computer.
    HttpClient(std::function<QString()> userAgent, std::unique_ptr<QNetworkProxyFactory> proxy, quint16 helperPort);
    ~HttpClient();
    HttpClient(const HttpClient &) = delete;
    HttpClient &operator=(const HttpClient &) = delete;

    static constexpr int maxRedirects = 5;

    QCoro::Task<HttpOutcome> get(QUrl url, GetOptions options = {});

private:
    std::function<QString()> _userAgent;
    quint16 _helperPort;
    std::unique_ptr<QNetworkAccessManager> _nam;
};
