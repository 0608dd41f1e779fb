#include "common/dav_client/webdav_client.h"

#include "common/bounded_exchange.h"
#include "common/redact.h"

#include <QAuthenticator>
#include <QFile>
#include <QLocale>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

constexpr const char *kAuthAnswered = "pelkoDavAuthAnswered";

bool isSuccess(int status) { return status >= 200 && status < 300; }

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
    // The credentials are offered once per request, and only to the server
    // entered; asked a second time means the server refused them, and the
    // request then ends with the server's 401.
    QObject::connect(_nam.get(), &QNetworkAccessManager::authenticationRequired, _nam.get(),
                     [this](QNetworkReply *reply, QAuthenticator *auth) {
                         if (!isSameOrigin(reply->url(), _base)) return;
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

void WebDavClient::cancel() { _cancel->cancel(); }

QString WebDavClient::cancelledText() { return u"the WebDAV transfer was cancelled"_s; }

namespace {

// The download goes to the file; any other answer (an error page, a folder
// listing) is counted and dropped under its own small cap.
class FileSink final : public ExchangeSink {
public:
    explicit FileSink(QSaveFile &file) : _file(file) {}
    void begin(int status, qint64) override { _keep = isSuccess(status); }
    Take take(const QByteArray &piece) override {
        if (!_keep) return Take::more;
        if (_file.write(piece) == piece.size()) return Take::more;
        failure = u"cannot write the download: "_s + _file.errorString();
        return Take::failed;
    }
    QString failure;

private:
    QSaveFile &_file;
    bool _keep = false;
};

}  // namespace

QCoro::Task<WebDavClient::Exchange> WebDavClient::exchange(QByteArray verb, QString remotePath,
                                                           std::unique_ptr<QIODevice> body, QSaveFile *sink,
                                                           qint64 maxSinkBytes) {
    if (_cancel->isCancelled()) co_return Exchange{0, cancelledText()};
    QNetworkRequest request(urlFor(remotePath));
    for (const auto &[name, value] : _headers) request.setRawHeader(name, value);

    // The exchange may take as long as its largest body needs at the slowest
    // rate still worth waiting for, never longer than the ceiling: a server
    // that keeps the stall limit away with a byte now and then still ends. A
    // download is first planned at its cap, then at the length it announces.
    const qint64 uploadBytes = body ? std::max<qint64>(body->size(), 0) : 0;
    const WebDavTimings timings = _timings;
    const auto deadlineFor = [uploadBytes, timings](qint64 answerBytes) {
        const qint64 expected = std::max(uploadBytes, answerBytes);
        const qint64 rate = std::max<qint64>(timings.minRate, 1);
        // Compared in seconds first: a cap at a low rate overflows milliseconds.
        if (expected / rate >= std::chrono::duration_cast<std::chrono::seconds>(timings.ceiling).count())
            return timings.ceiling;
        return std::min(timings.ceiling, timings.transfer + std::chrono::milliseconds(expected * 1000 / rate));
    };

    ExchangeOptions options;
    options.verb = verb;
    options.upload = body.get();
    options.limits.connect = timings.connect;
    options.limits.stall = timings.transfer;
    options.limits.deadline = deadlineFor(sink != nullptr ? maxSinkBytes : kMaxAnswerBytes);
    options.limits.crawlWindow = timings.window;
    options.limits.crawlBytes = timings.windowBytes;
    options.limits.maxBodyBytes = sink != nullptr ? maxSinkBytes : kMaxAnswerBytes;
    options.limits.maxOtherBodyBytes = kMaxAnswerBytes;
    // A redirect elsewhere would take the password and the archive with it.
    options.redirects = Redirects::sameOrigin;
    options.maxRedirects = kMaxRedirects;
    options.cancel = _cancel;
    if (sink != nullptr) options.deadlineForLength = deadlineFor;
    std::optional<FileSink> file;
    if (sink != nullptr) file.emplace(*sink);
    auto run = boundedExchange(*_nam, request, std::move(options), file ? &*file : nullptr);
    const ExchangeOutcome got = co_await std::move(run);
    // Gone after the replies that may still hold it.
    if (body) body.release()->deleteLater();

    const auto failed = [](QString why) { return Exchange{0, std::move(why)}; };
    switch (got.stop) {
    case ExchangeStop::cancelled:
        co_return failed(cancelledText());
    case ExchangeStop::connectLimit:
        co_return failed(u"no connection to the WebDAV server within %1 ms"_s.arg(timings.connect.count()));
    case ExchangeStop::stalled:
    case ExchangeStop::answerLimit:
    case ExchangeStop::bodyLimit:
        co_return failed(u"the WebDAV transfer stalled for %1 ms"_s.arg(timings.transfer.count()));
    case ExchangeStop::deadline:
        co_return failed(u"the WebDAV transfer did not end within %1 s"_s.arg(
            std::chrono::duration_cast<std::chrono::seconds>(got.deadline).count()));
    case ExchangeStop::crawled:
        co_return failed(
            u"the WebDAV transfer crawled: %1 bytes in %2 ms"_s.arg(got.crawledBytes).arg(timings.window.count()));
    case ExchangeStop::tooLarge:
        if (sink != nullptr && isSuccess(got.status))
            co_return failed(u"the download is larger than "_s + QLocale::c().formattedDataSize(maxSinkBytes, 0));
        co_return failed(u"the WebDAV server's answer is larger than "_s +
                         QLocale::c().formattedDataSize(kMaxAnswerBytes, 0));
    case ExchangeStop::sink:
        co_return failed(file->failure);
    case ExchangeStop::toHelper:
        co_return failed(u"WebDAV request failed: "_s + helperRefusedText());
    case ExchangeStop::refusedRedirect:
        co_return failed(u"the WebDAV server redirected to another server: "_s + originOf(got.hop));
    case ExchangeStop::tooManyRedirects:
        co_return failed(u"WebDAV request failed: more than %1 redirects"_s.arg(kMaxRedirects));
    case ExchangeStop::noLocation:
    case ExchangeStop::none:
    case ExchangeStop::enough:
        break;
    }
    // The server's address may hold the password (user info) or the user's
    // folders: the message names its origin only.
    if (got.status == 0) co_return failed(u"WebDAV request failed: "_s + Redact::originsIn(got.errorString));
    co_return Exchange{got.status, {}};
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
