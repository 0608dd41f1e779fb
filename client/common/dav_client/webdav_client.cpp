#include "common/dav_client/webdav_client.h"

#include "common/bounded_reply.h"
#include "common/clock.h"
#include "common/redact.h"

#include <QAuthenticator>
#include <QFile>
#include <QLocale>
#include <QMetaObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>

#include <QCoroNetworkReply>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr const char *kAuthAnswered = "pelkoDavAuthAnswered";

// Deleted later: the reply may still be inside its own finished() when the
// coroutine that awaited it returns.
struct LaterDeleter {
    void operator()(QObject *o) const {
        if (o != nullptr) o->deleteLater();
    }
};

bool isSuccess(int status) { return status >= 200 && status < 300; }

// Scheme, host and port: the server the user entered. Its password goes to
// no one else, and a redirect may not lead anywhere else.
bool sameOrigin(const QUrl &a, const QUrl &b) {
    const auto port = [](const QUrl &u) { return u.port(u.scheme() == u"https"_s ? 443 : 80); };
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && port(a) == port(b);
}

QString originOf(const QUrl &url) {
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
}

constexpr int kMaxRedirects = 5;

// An answer that is not the download (a status, an error page, a listing):
// none this client reads is longer.
constexpr qint64 kMaxAnswerBytes = 64 * 1024;

}  // namespace

struct WebDavClient::Exchange {
    int status = 0;   // 0: no HTTP answer
    QString failure;  // set when the exchange did not end with an answer
};

WebDavClient::WebDavClient(QUrl base, QString user, QString password, WebDavTimings timings)
    : _base(std::move(base)), _user(std::move(user)), _password(std::move(password)), _timings(timings),
      _nam(std::make_unique<QNetworkAccessManager>()) {
    // Redirects are judged one by one in the exchange.
    _nam->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
    // The credentials are offered once per request, and only to the server
    // entered; asked a second time means the server refused them, and the
    // request then ends with the server's 401.
    QObject::connect(_nam.get(), &QNetworkAccessManager::authenticationRequired, _nam.get(),
                     [this](QNetworkReply *reply, QAuthenticator *auth) {
                         if (!sameOrigin(reply->url(), _base)) return;
                         if (reply->property(kAuthAnswered).toBool()) return;
                         reply->setProperty(kAuthAnswered, true);
                         auth->setUser(_user);
                         auth->setPassword(_password);
                     });
}

WebDavClient::~WebDavClient() = default;

void WebDavClient::setHeader(const QByteArray &name, const QByteArray &value) { _headers.append({name, value}); }

QUrl WebDavClient::urlFor(const QString &remotePath) const {
    QUrl url = _base;
    QString basePath = url.path(QUrl::FullyDecoded);
    while (basePath.endsWith(u'/')) basePath.chop(1);
    QString rel = remotePath;
    if (!rel.startsWith(u'/')) rel.prepend(u'/');
    // Decoded mode: a space, "%", "?" or "#" in a folder or file name is
    // encoded rather than read as URL syntax.
    url.setPath(basePath + rel, QUrl::DecodedMode);
    return url;
}

void WebDavClient::cancel() {
    _cancelled = true;
    // Copied first: an exchange leaves the list when it ends.
    const auto running = _running;
    for (const auto &abortWith : running) (*abortWith)(cancelledText());
}

QString WebDavClient::cancelledText() { return u"the WebDAV transfer was cancelled"_s; }

QCoro::Task<WebDavClient::Exchange> WebDavClient::exchange(QByteArray verb, QString remotePath,
                                                           std::unique_ptr<QIODevice> body, QSaveFile *sink,
                                                           qint64 maxSinkBytes) {
    if (_cancelled) co_return Exchange{0, cancelledText()};
    QNetworkRequest request(urlFor(remotePath));
    for (const auto &[name, value] : _headers) request.setRawHeader(name, value);
    request.setTransferTimeout(0);  // our own limits below, through the clock
    request.setMaximumRedirectsAllowed(kMaxRedirects);

    // The exchange may take as long as its largest body needs at the slowest
    // rate still worth waiting for, never longer than the ceiling: a server
    // that keeps the stall limit away with a byte now and then still ends. A
    // download is first planned at its cap, then at the length it announces.
    const qint64 uploadBytes = body ? std::max<qint64>(body->size(), 0) : 0;
    const auto deadlineFor = [&](qint64 answerBytes) {
        const qint64 expected = std::max(uploadBytes, answerBytes);
        const qint64 rate = std::max<qint64>(_timings.minRate, 1);
        // Compared in seconds first: a cap at a low rate overflows milliseconds.
        if (expected / rate >= std::chrono::duration_cast<std::chrono::seconds>(_timings.ceiling).count())
            return _timings.ceiling;
        return std::min(_timings.ceiling, _timings.transfer + std::chrono::milliseconds(expected * 1000 / rate));
    };
    auto deadline = deadlineFor(sink != nullptr ? maxSinkBytes : kMaxAnswerBytes);

    Exchange ex;
    std::unique_ptr<QNetworkReply, LaterDeleter> reply(_nam->sendCustomRequest(request, verb, body.get()));
    if (body) body.release()->setParent(reply.get());  // lives until the reply is gone
    QNetworkReply *r = reply.get();
    // What the server sends beyond what is taken waits in the socket.
    boundReadBuffer(*r);

    // Aborts are queued: abort() finishes the reply at once, which would resume
    // this coroutine inside a timer or signal that is still running.
    auto abortWith = std::make_shared<std::function<void(const QString &)>>([&ex, r](const QString &why) {
        if (!ex.failure.isEmpty()) return;
        ex.failure = why;
        QMetaObject::invokeMethod(r, &QNetworkReply::abort, Qt::QueuedConnection);
    });
    const struct Running {
        std::vector<std::shared_ptr<std::function<void(const QString &)>>> &list;
        std::shared_ptr<std::function<void(const QString &)>> self;
        ~Running() { std::erase(list, self); }
    } running{_running, abortWith};
    _running.push_back(abortWith);
    auto fail = [abortWith](const QString &why) { (*abortWith)(why); };

    Clock &clock = Clock::instance();
    auto connectTimer = clock.createTimer(
        [&] { fail(u"no connection to the WebDAV server within %1 ms"_s.arg(_timings.connect.count())); });
    auto transferTimer =
        clock.createTimer([&] { fail(u"the WebDAV transfer stalled for %1 ms"_s.arg(_timings.transfer.count())); });
    auto deadlineTimer = clock.createTimer([&] {
        fail(u"the WebDAV transfer did not end within %1 s"_s.arg(
            std::chrono::duration_cast<std::chrono::seconds>(deadline).count()));
    });
    // Bytes of a body still under way in the current window; an upload's
    // last bytes, after which the server may think a while, do not count.
    qint64 inWindow = 0;
    qint64 uploadSent = 0;
    auto windowTimer = clock.createTimer([&] {
        if (inWindow > 0 && inWindow < _timings.windowBytes)
            fail(u"the WebDAV transfer crawled: %1 bytes in %2 ms"_s.arg(inWindow).arg(_timings.window.count()));
        inWindow = 0;
    });
    const std::chrono::milliseconds started = clock.monotonic();

    QObject guard;  // drops every connection below when the exchange ends
    bool connected = false;
    auto moved = [&] {
        if (!connected) {
            connected = true;
            connectTimer->stop();
        }
        transferTimer->start(_timings.transfer, false);
    };
    auto tooLarge = [&] { fail(u"the download is larger than "_s + QLocale::c().formattedDataSize(maxSinkBytes, 0)); };
    auto toSink = [r, sink] {
        return sink != nullptr && isSuccess(r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt());
    };
    qint64 sunk = 0;
    qint64 dropped = 0;
    // Taken in pieces of the bounded buffer: the download goes to the file up
    // to its cap, any other answer (an error page, a folder listing) is
    // counted and dropped up to a small cap of its own.
    auto take = [&] {
        while (r->bytesAvailable() > 0) {
            const QByteArray chunk = r->read(std::min(r->bytesAvailable(), replyReadBufferBytes));
            if (chunk.isEmpty() || !ex.failure.isEmpty()) return;
            // Counted as taken: the network stack holds progress reports back.
            inWindow += chunk.size();
            if (!toSink()) {
                dropped += chunk.size();
                if (dropped > kMaxAnswerBytes)
                    return fail(u"the WebDAV server's answer is larger than "_s +
                                QLocale::c().formattedDataSize(kMaxAnswerBytes, 0));
                continue;
            }
            sunk += chunk.size();
            if (sunk > maxSinkBytes) return tooLarge();
            if (sink->write(chunk) != chunk.size()) return fail(u"cannot write the download: "_s + sink->errorString());
        }
    };
    // A redirect elsewhere would take the password and the archive with it:
    // the exchange ends there, naming only the origin asked for.
    QObject::connect(r, &QNetworkReply::redirected, &guard, [&, r](const QUrl &target) {
        if (sameOrigin(target, _base)) return Q_EMIT r->redirectAllowed();
        fail(u"the WebDAV server redirected to another server: "_s + originOf(target));
    });
    QObject::connect(r, &QNetworkReply::requestSent, &guard, moved);
    QObject::connect(r, &QNetworkReply::encrypted, &guard, moved);
    QObject::connect(r, &QNetworkReply::metaDataChanged, &guard, [&] {
        moved();
        const QVariant announced = r->header(QNetworkRequest::ContentLengthHeader);
        if (!toSink() || !announced.isValid()) return;
        if (announced.toLongLong() > maxSinkBytes) return tooLarge();
        // The exchange is planned again at the length announced, from its start.
        deadline = deadlineFor(std::max<qint64>(announced.toLongLong(), 0));
        const auto spent = clock.monotonic() - started;
        deadlineTimer->start(std::max(deadline - spent, std::chrono::milliseconds(0)), false);
    });
    QObject::connect(r, &QNetworkReply::uploadProgress, &guard, [&](qint64 sent, qint64 total) {
        if (sent <= 0) return;
        moved();
        if (sent < total) inWindow += sent - uploadSent;
        uploadSent = sent;
    });
    QObject::connect(r, &QNetworkReply::downloadProgress, &guard, [&](qint64 got, qint64) {
        if (got > 0) moved();
    });
    QObject::connect(r, &QNetworkReply::readyRead, &guard, [&] {
        moved();
        take();
    });
    connectTimer->start(_timings.connect, false);
    deadlineTimer->start(deadline, false);
    windowTimer->start(_timings.window, true);

    co_await qCoro(r).waitForFinished();
    take();
    connectTimer->stop();
    transferTimer->stop();
    deadlineTimer->stop();
    windowTimer->stop();

    if (ex.failure.isEmpty()) {
        const QVariant status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid()) {
            ex.status = status.toInt();
        } else {
            // The server's address may hold the password (user info) or the
            // user's folders: the message names its origin only.
            ex.failure = u"WebDAV request failed: "_s + Redact::originsIn(r->errorString());
        }
    }
    co_return ex;
}

QCoro::Task<Result<int>> WebDavClient::options(QString remotePath) {
    auto job = exchange(QByteArrayLiteral("OPTIONS"), remotePath, nullptr, nullptr);
    const Exchange ex = co_await job;
    if (!ex.failure.isEmpty()) co_return Result<int>::error(ex.failure);
    co_return Result<int>::success(ex.status);
}

QCoro::Task<Result<int>> WebDavClient::mkcol(QString remotePath) {
    auto job = exchange(QByteArrayLiteral("MKCOL"), remotePath, nullptr, nullptr);
    const Exchange ex = co_await job;
    if (!ex.failure.isEmpty()) co_return Result<int>::error(ex.failure);
    co_return Result<int>::success(ex.status);
}

QCoro::Task<Result<void>> WebDavClient::putFile(QString remotePath, QString localPath) {
    auto file = std::make_unique<QFile>(localPath);
    if (!file->open(QIODevice::ReadOnly))
        co_return Result<void>::error(u"cannot read "_s + localPath + u": "_s + file->errorString());
    auto job = exchange(QByteArrayLiteral("PUT"), remotePath, std::move(file), nullptr);
    const Exchange ex = co_await job;
    if (!ex.failure.isEmpty()) co_return Result<void>::error(ex.failure);
    if (!isSuccess(ex.status)) co_return Result<void>::error(u"WebDAV upload refused: HTTP %1"_s.arg(ex.status));
    co_return Result<void>::success();
}

QCoro::Task<Result<void>> WebDavClient::getToFile(QString remotePath, QString localPath, qint64 maxBytes) {
    QSaveFile out(localPath);
    if (!out.open(QIODevice::WriteOnly))
        co_return Result<void>::error(u"cannot write "_s + localPath + u": "_s + out.errorString());
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);  // the archive holds the settings
    auto job = exchange(QByteArrayLiteral("GET"), remotePath, nullptr, &out, maxBytes);
    const Exchange ex = co_await job;
    // On every failure the half-written file beside the target is removed.
    if (!ex.failure.isEmpty()) {
        out.cancelWriting();
        co_return Result<void>::error(ex.failure);
    }
    if (!isSuccess(ex.status)) {
        out.cancelWriting();
        co_return Result<void>::error(u"WebDAV download failed: HTTP %1"_s.arg(ex.status));
    }
    if (!out.commit()) co_return Result<void>::error(u"cannot save "_s + localPath + u": "_s + out.errorString());
    co_return Result<void>::success();
}
