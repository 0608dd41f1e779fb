#include "common/update/installer_download.h"

#include "common/clock.h"
#include "common/redact.h"
#include "common/update/update_sources.h"

#include <QCoroNetworkReply>
#include <QCryptographicHash>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

// The reply's read buffer: at most this much of the body waits in memory.
constexpr qint64 kReadBuffer = 256 * 1024;

struct Run {
    QFile file;
    QCryptographicHash hash{QCryptographicHash::Sha256};
    qint64 written = 0;
    InstallerDownloadFailure stop = InstallerDownloadFailure::none;
    QString why;
    bool headers = false;
};

}  // namespace

QCoro::Task<InstallerDownload> downloadInstaller(QNetworkAccessManager &nam, QUrl url, QString path,
                                                 InstallerDownloadLimits limits, std::shared_ptr<CancelToken> cancel,
                                                 std::function<void(qint64, qint64)> progress) {
    InstallerDownload out;
    if (!isFetchableScheme(url.scheme())) {
        out.failure = InstallerDownloadFailure::refusedScheme;
        out.error = u"refused scheme: "_s + url.scheme();
        co_return out;
    }
    auto run = std::make_shared<Run>();
    run->file.setFileName(path);
    if (!run->file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        out.failure = InstallerDownloadFailure::file;
        out.error = run->file.errorString();
        co_return out;
    }
    run->file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    const auto later = [](QNetworkReply *r) { r->deleteLater(); };
    std::unique_ptr<QNetworkReply, decltype(later)> reply(nam.get(request), later);
    QNetworkReply *raw = reply.get();
    raw->setReadBufferSize(kReadBuffer);
    QPointer<QNetworkReply> guard(raw);

    // Stops are queued: an abort finishes the reply at once, and the
    // coroutine must not resume inside the timer or token that asked for it.
    const auto stopWith = [guard, run](InstallerDownloadFailure why, QString text) {
        if (guard.isNull()) return;
        QMetaObject::invokeMethod(
            guard.data(),
            [guard, run, why, text] {
                if (guard.isNull() || guard->isFinished()) return;
                if (run->stop == InstallerDownloadFailure::none) {
                    run->stop = why;
                    run->why = text;
                }
                guard->abort();
            },
            Qt::QueuedConnection);
    };

    std::unique_ptr<ClockTimer> connectTimer = Clock::instance().createTimer([stopWith, limits] {
        stopWith(InstallerDownloadFailure::connectTimeout,
                 u"no answer within "_s + QString::number(limits.connect.count()) + u" ms"_s);
    });
    std::unique_ptr<ClockTimer> receiveTimer = Clock::instance().createTimer([stopWith, limits] {
        stopWith(InstallerDownloadFailure::receiveTimeout,
                 u"no data for "_s + QString::number(limits.receive.count()) + u" ms"_s);
    });
    connectTimer->start(limits.connect, false);
    ClockTimer *receive = receiveTimer.get();
    ClockTimer *connecting = connectTimer.get();

    QObject::connect(raw, &QNetworkReply::redirected, raw, [raw, stopWith](const QUrl &target) {
        const QUrl from = raw->url();
        const bool downgrade = from.scheme().toLower() == u"https"_s && target.scheme().toLower() != u"https"_s;
        if (!isFetchableScheme(target.scheme()) || downgrade) {
            stopWith(InstallerDownloadFailure::refusedScheme, u"refused redirect to "_s + target.scheme());
            return;
        }
        Q_EMIT raw->redirectAllowed();
    });
    // Progress comes from what was written, not from the reply's own
    // reports, which it holds back when pieces come close together.
    const auto report = [raw, run, progress] {
        if (!progress || run->stop != InstallerDownloadFailure::none) return;
        const QVariant length = raw->header(QNetworkRequest::ContentLengthHeader);
        progress(run->written, length.isValid() ? length.toLongLong() : -1);
    };
    const auto headersIn = [raw, run, connecting, receive, stopWith, limits, report] {
        if (run->headers) return;
        const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status >= 300 && status <= 399) return;  // a redirect the policy follows
        run->headers = true;
        connecting->stop();
        if (status < 200 || status > 299) {
            stopWith(InstallerDownloadFailure::badStatus, u"status "_s + QString::number(status));
            return;
        }
        receive->start(limits.receive, false);
        report();
    };
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, headersIn);
    QObject::connect(raw, &QNetworkReply::readyRead, raw, [raw, run, receive, limits, headersIn, stopWith, report] {
        headersIn();
        if (run->stop != InstallerDownloadFailure::none || !run->headers) return;
        const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status < 200 || status > 299) return;
        receive->start(limits.receive, false);
        while (raw->bytesAvailable() > 0) {
            const QByteArray piece = raw->read(kReadBuffer);
            if (piece.isEmpty()) break;
            if (run->file.write(piece) != piece.size()) {
                stopWith(InstallerDownloadFailure::file, run->file.errorString());
                return;
            }
            run->hash.addData(piece);
            run->written += piece.size();
        }
        report();
    });
    int cancelId = 0;
    if (cancel)
        cancelId = cancel->onCancel([stopWith] { stopWith(InstallerDownloadFailure::cancelled, u"cancelled"_s); });

    if (!raw->isFinished()) co_await raw;
    if (cancel && cancelId != 0) cancel->removeCallback(cancelId);
    connectTimer.reset();
    receiveTimer.reset();

    // What is left in the buffer once the reply finished.
    const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (run->stop == InstallerDownloadFailure::none && raw->error() == QNetworkReply::NoError && status >= 200 &&
        status <= 299) {
        while (raw->bytesAvailable() > 0) {
            const QByteArray piece = raw->read(kReadBuffer);
            if (piece.isEmpty()) break;
            if (run->file.write(piece) != piece.size()) {
                run->stop = InstallerDownloadFailure::file;
                run->why = run->file.errorString();
                break;
            }
            run->hash.addData(piece);
            run->written += piece.size();
        }
    }
    const bool flushed = run->file.flush();
    run->file.close();

    if (run->stop != InstallerDownloadFailure::none) {
        out.failure = run->stop;
        out.error = run->why;
    } else if (raw->error() != QNetworkReply::NoError) {
        out.failure = status != 0 && (status < 200 || status > 299) ? InstallerDownloadFailure::badStatus
                                                                    : InstallerDownloadFailure::network;
        out.error = out.failure == InstallerDownloadFailure::badStatus ? u"status "_s + QString::number(status)
                                                                       : Redact::urlsIn(raw->errorString());
    } else if (status < 200 || status > 299) {
        out.failure = InstallerDownloadFailure::badStatus;
        out.error = u"status "_s + QString::number(status);
    } else if (!flushed) {
        out.failure = InstallerDownloadFailure::file;
        out.error = u"could not write the installer"_s;
    }
    if (!out.ok()) {
        QFile::remove(path);
        co_return out;
    }
    out.sha256 = QString::fromLatin1(run->hash.result().toHex());
    out.bytes = run->written;
    co_return out;
}
