#pragma once

// A minimal WebDAV client over QNetworkAccessManager: the four requests the
// backup needs. Basic and Digest logins are answered from the credentials given
// here, once per request, so a wrong password ends in 401 instead of a loop,
// and only for the server of the base address: redirects are followed within
// that scheme, host and port only.
// Four limits guard every request: reaching the server (TCP and TLS), a
// transfer that stops moving, a body that only crawls (a few bytes now and
// then keep the first limit away), and the whole exchange, which may take as
// long as its largest body (as announced, else its cap) needs at the slowest
// rate worth waiting for, never longer than a fixed ceiling. Answers are read
// through a bounded buffer, each under a cap while it arrives.

#include "common/cancel_token.h"
#include "common/result.h"

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QPair>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

struct WebDavTimings {
    std::chrono::milliseconds connect{8000};    // until the request is on its way
    std::chrono::milliseconds transfer{60000};  // without a byte sent or received
    // Bytes per second: an exchange ends once `transfer` plus its largest
    // body (the upload, the announced answer, else the answer's cap) at this
    // rate has passed, and in any case after `ceiling`.
    qint64 minRate = 64 * 1024;
    // A body that moves, but less than `windowBytes` in a `window`, crawls:
    // the exchange ends there.
    std::chrono::milliseconds window{10000};
    qint64 windowBytes = 4096;
    std::chrono::milliseconds ceiling{std::chrono::minutes(30)};
};

class WebDavClient final {
public:
    // `base` may carry a path; remote paths are taken below it.
    WebDavClient(QUrl base, QString user, QString password, WebDavTimings timings = {});
    ~WebDavClient();
    WebDavClient(const WebDavClient &) = delete;
    WebDavClient &operator=(const WebDavClient &) = delete;

    void setHeader(const QByteArray &name, const QByteArray &value);

    // Ends the exchanges under way, and fails those asked for later, with
    // cancelledText().
    void cancel();
    [[nodiscard]] bool cancelled() const { return _cancel->isCancelled(); }
    static QString cancelledText();

    // The HTTP status of the answer; an error only when none came (transport
    // failure, a limit passed).
    QCoro::Task<Result<int>> options(QString remotePath);
    QCoro::Task<Result<int>> mkcol(QString remotePath);
    // 2xx is success; any other answer or failure is an error.
    QCoro::Task<Result<void>> putFile(QString remotePath, QString localPath);
    // The body goes to a file beside `localPath` that replaces it only once the
    // whole answer arrived; on any failure `localPath` keeps what it had. A body
    // that announces or brings more than `maxBytes` ends the download.
    QCoro::Task<Result<void>> getToFile(QString remotePath, QString localPath, qint64 maxBytes);

    // base path + remotePath, each segment percent-encoded.
    [[nodiscard]] QUrl urlFor(const QString &remotePath) const;

private:
    struct Exchange;
    QCoro::Task<Exchange> exchange(QByteArray verb, QString remotePath, std::unique_ptr<QIODevice> body,
                                   class QSaveFile *sink, qint64 maxSinkBytes = 0);

    QUrl _base;
    QString _user;
    QString _password;
    WebDavTimings _timings;
    QList<QPair<QByteArray, QByteArray>> _headers;
    std::unique_ptr<QNetworkAccessManager> _nam;
    // Ends the exchanges under way and those asked for later.
    std::shared_ptr<CancelToken> _cancel = CancelToken::create();
};
