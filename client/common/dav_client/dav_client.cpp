/*
 * Keeps one backup archive in a fixed WebDAV folder. Construction sets up the shared HTTP client
 * and starts an OPTIONS check whose outcome completes _ping, the value pingCompleter waits for.
 * Both backup and restore go through ensureFolder first and stop at the first error, handing its
 * message on. A restore passes through a scratch file, a readability check in a worker and a
 * rename, so a failure before the rename leaves the existing backup as it was.
 */
#include "common/dav_client/dav_client.h"

#include "common/app_path.h"
#include "common/task/worker.h"

#include <QFile>

#include <cstdio>

using namespace Qt::StringLiterals;

const QString DAVClient::remoteFolder = u"/Pelko VPN"_s;

namespace {

// Takes the client by shared pointer, so the check can finish after the DAVClient that started it
// is gone.
QCoro::Task<> runPing(std::shared_ptr<WebDavClient> client, Completer<bool> done) {
    auto job = client->options(u"/"_s);
    const Result<int> status = co_await job;
    done.complete(status.isSuccess() && *status == 200);
}

}  // namespace

DAVClient::DAVClient(const DAVProps &props, WebDavTimings timings, qint64 maxDownloadBytes)
    : _client(std::make_shared<WebDavClient>(QUrl(props.uri), props.user, props.password, timings)),
      _fileName(props.fileName), _maxDownloadBytes(maxDownloadBytes) {
    // The headers come before runPing because an exchange copies them when it builds its request.
    _client->setHeader(QByteArrayLiteral("accept-charset"), QByteArrayLiteral("utf-8"));
    _client->setHeader(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("text/xml"));
    runPing(_client, _ping);
}

DAVClient::~DAVClient() = default;

QCoro::Task<bool> DAVClient::pingCompleter() const {
    // Waits on a copy in the coroutine frame, so nothing is read through this after the
    // suspension.
    const Completer<bool> ping = _ping;
    co_return co_await ping;
}

QString DAVClient::backupFile() const { return remoteFolder + u'/' + _fileName; }

QCoro::Task<Result<void>> DAVClient::ensureFolder() {
    auto job = _client->mkcol(remoteFolder);
    const Result<int> status = co_await job;
    if (status.isError()) co_return Result<void>::error(status.message);
    // MKCOL answers 201 for a new folder and 405 when the path already exists, so a second backup
    // passes here too.
    if (*status != 201 && *status != 405)
        co_return Result<void>::error(u"cannot create the WebDAV folder: HTTP %1"_s.arg(*status));
    co_return Result<void>::success();
}

QCoro::Task<Result<bool>> DAVClient::backup(QString localFilePath) {
    auto folder = ensureFolder();
    const Result<void> made = co_await folder;
    if (made.isError()) co_return Result<bool>::error(made.message);
    auto put = _client->putFile(backupFile(), localFilePath);
    const Result<void> sent = co_await put;
    if (sent.isError()) co_return Result<bool>::error(sent.message);
    co_return Result<bool>::success(true);
}

QCoro::Task<Result<bool>> DAVClient::restore() {
    auto job = restoreTo(AppPath::instance().backupFilePath());
    co_return co_await job;
}

QCoro::Task<Result<bool>> DAVClient::restoreTo(QString localFilePath) {
    auto folder = ensureFolder();
    const Result<void> made = co_await folder;
    if (made.isError()) co_return Result<bool>::error(made.message);
    // The download lands beside the home's archive and replaces it only once
    // it reads as an archive: an empty or foreign answer leaves the old one.
    const QString scratch = AppPath::instance().tempFilePath();
    // Removes the scratch file on every way out; after a successful rename its path no longer
    // exists and the removal does nothing.
    const struct RemoveScratch {
        QString path;
        ~RemoveScratch() { QFile::remove(path); }
    } cleanup{scratch};
    auto get = _client->getToFile(backupFile(), scratch, _maxDownloadBytes);
    const Result<void> got = co_await get;
    if (got.isError()) co_return Result<bool>::error(got.message);
    auto checking = pelko::task::runInWorker([scratch] { return checkArchiveReadable(scratch); });
    const Result<void> readable = co_await checking;
    if (readable.isError()) co_return Result<bool>::error(u"the WebDAV backup is no archive: "_s + readable.message);
    // QFile::rename refuses an existing target, whereas POSIX rename replaces the old backup in
    // one step.
    if (std::rename(QFile::encodeName(scratch).constData(), QFile::encodeName(localFilePath).constData()) != 0)
        co_return Result<bool>::error(u"cannot save "_s + localFilePath);
    co_return Result<bool>::success(true);
}
