/*
 * Downloads an installer into a file, hashing it on the way, and sorts each way the transfer can
 * end into one failure kind. downloadInstaller() checks the scheme, opens the file and hands
 * boundedExchange() a sink that writes, hashes and counts the pieces. When the exchange is over
 * the file is closed, the stop reason and status are turned into a result, and a failed download's
 * file is removed.
 */
#include "common/update/installer_download.h"

#include "common/bounded_exchange.h"
#include "common/redact.h"
#include "common/update/update_sources.h"

#include <QCryptographicHash>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

using namespace Qt::StringLiterals;

namespace {

// Writes each piece to the file and hashes it; reports progress from what
// was written, not from the reply's own reports, which it holds back when
// pieces come close together.
class InstallerSink final : public ExchangeSink {
public:
    InstallerSink(QFile &file, std::function<void(qint64, qint64)> progress)
        : _file(file), _progress(std::move(progress)) {}

    void begin(int status, qint64 announced) override {
        // Only a 2xx body goes to the file; take() accepts the pieces of another answer but drops
        // them, and no progress is reported for it.
        _wanted = status >= 200 && status <= 299;
        _announced = announced;
        report();
    }
    Take take(const QByteArray &piece) override {
        if (!_wanted) return Take::more;
        // A short write counts as a failure. The piece is hashed and counted only after the write,
        // so the digest and `written` cover the same bytes.
        if (_file.write(piece) != piece.size()) {
            failure = _file.errorString();
            return Take::failed;
        }
        _hash.addData(piece);
        written += piece.size();
        report();
        return Take::more;
    }
    [[nodiscard]] QString sha256() const { return QString::fromLatin1(_hash.result().toHex()); }

    qint64 written = 0;
    QString failure;

private:
    void report() {
        if (_wanted && _progress) _progress(written, _announced);
    }

    QFile &_file;
    std::function<void(qint64, qint64)> _progress;
    QCryptographicHash _hash{QCryptographicHash::Sha256};
    bool _wanted = false;
    qint64 _announced = -1;
};

}  // namespace

// The url, path and callbacks are taken by value because the coroutine outlives the call that
// starts it. `nam` is a reference, so the caller must keep it alive until the task ends.
QCoro::Task<InstallerDownload> downloadInstaller(QNetworkAccessManager &nam, QUrl url, QString path,
                                                 InstallerDownloadLimits limits, std::shared_ptr<CancelToken> cancel,
                                                 std::function<void(qint64, qint64)> progress) {
    InstallerDownload out;
    // Checked before the file is opened, since opening truncates: a refused scheme leaves a file
    // already at `path` as it was.
    if (!isFetchableScheme(url.scheme())) {
        out.failure = InstallerDownloadFailure::refusedScheme;
        out.error = u"refused scheme: "_s + url.scheme();
        co_return out;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        out.failure = InstallerDownloadFailure::file;
        out.error = file.errorString();
        co_return out;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    ExchangeOptions options;
    options.limits.answer = limits.connect;
    options.limits.stall = limits.receive;
    options.limits.deadline = limits.total;
    options.limits.maxBodyBytes = limits.maxBytes;
    // An error page or a redirect's own body is no installer.
    options.limits.maxOtherBodyBytes = 64 * 1024;
    options.redirects = Redirects::noLessSafe;
    options.cancel = std::move(cancel);
    // The exchange gets a bare pointer to the sink, and the sink a reference to the file; both
    // live in the coroutine's frame until the exchange has ended.
    InstallerSink sink(file, std::move(progress));
    auto run = boundedExchange(nam, QNetworkRequest(url), std::move(options), &sink);
    const ExchangeOutcome got = co_await std::move(run);
    // QFile buffers its writes, so a full disk may show only here, after each write() has
    // succeeded. The result is kept and judged below, once the exchange itself is known to have
    // gone well.
    const bool flushed = file.flush();
    file.close();

    const auto fail = [&out](InstallerDownloadFailure failure, QString why) {
        out.failure = failure;
        out.error = std::move(why);
    };
    const QString status = u"status "_s + QString::number(got.status);
    switch (got.stop) {
    case ExchangeStop::cancelled:
        fail(InstallerDownloadFailure::cancelled, u"cancelled"_s);
        break;
    case ExchangeStop::answerLimit:
    case ExchangeStop::connectLimit:
        fail(InstallerDownloadFailure::connectTimeout,
             u"no answer within "_s + QString::number(limits.connect.count()) + u" ms"_s);
        break;
    case ExchangeStop::stalled:
    case ExchangeStop::bodyLimit:
    case ExchangeStop::crawled:
        fail(InstallerDownloadFailure::receiveTimeout,
             u"no data for "_s + QString::number(limits.receive.count()) + u" ms"_s);
        break;
    case ExchangeStop::deadline:
        fail(InstallerDownloadFailure::totalTimeout,
             u"the download did not end within "_s +
                 QString::number(std::chrono::duration_cast<std::chrono::seconds>(limits.total).count()) + u" s"_s);
        break;
    case ExchangeStop::tooLarge:
        // The status tells which size limit was hit: a 404 page of 70000 bytes exceeds the 65536
        // for other bodies and is reported as "status 404", not as an oversized package.
        fail(got.status >= 200 && got.status <= 299 ? InstallerDownloadFailure::tooLarge
                                                    : InstallerDownloadFailure::badStatus,
             got.status >= 200 && got.status <= 299 ? u"update package exceeds size limit"_s : status);
        break;
    case ExchangeStop::sink:
        // The sink copied this text when the write failed; the file has been closed since.
        fail(InstallerDownloadFailure::file, sink.failure);
        break;
    case ExchangeStop::toHelper:
        fail(InstallerDownloadFailure::refusedScheme, helperRefusedText());
        break;
    case ExchangeStop::refusedRedirect:
        fail(InstallerDownloadFailure::refusedScheme, u"refused redirect to "_s + got.hop.scheme());
        break;
    case ExchangeStop::tooManyRedirects:
        // The 5 is fixed text: no redirect count is set in the options above, so it must be kept
        // in step with the exchange's limit by hand.
        fail(InstallerDownloadFailure::network, u"more than 5 redirects"_s);
        break;
    case ExchangeStop::noLocation:
        fail(InstallerDownloadFailure::badStatus, status);
        break;
    case ExchangeStop::none:
    case ExchangeStop::enough:
        // The status is tested first because Qt also reports an HTTP error such as 404 as a
        // network error, and the status says more. With status 0 the network error decides, and
        // the flush counts only if both are fine.
        if (got.status != 0 && (got.status < 200 || got.status > 299))
            fail(InstallerDownloadFailure::badStatus, status);
        else if (got.error != QNetworkReply::NoError)
            fail(InstallerDownloadFailure::network, Redact::urlsIn(got.errorString));
        else if (!flushed) fail(InstallerDownloadFailure::file, u"could not write the installer"_s);
        break;
    }
    // The cases above only fill `out`; the removal happens here for all of them, after the file is
    // closed. The digest and size are set on success alone.
    if (!out.ok()) {
        QFile::remove(path);
        co_return out;
    }
    out.sha256 = sink.sha256();
    out.bytes = sink.written;
    co_return out;
}
