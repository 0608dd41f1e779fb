#pragma once

// The backup screen's link to the user's WebDAV server: one archive kept in a
// fixed folder. Made from the WebDAV settings (their password is the one the
// preferences restored from secure storage); checks once, at construction,
// that the server answers.

#include "common/completer.h"
#include "common/dav_client/webdav_client.h"
#include "common/task/store/backup_archive.h"
#include "models/config/dav_props.h"
#include "common/result.h"

#include <QString>

#include <QCoroTask>

#include <memory>

class DAVClient final {
public:
    static const QString remoteFolder;  // "/Pelko VPN"

    // A download bigger than `maxDownloadBytes` fails: it could be no backup.
    explicit DAVClient(const DAVProps &props, WebDavTimings timings = {}, qint64 maxDownloadBytes = maxBackupBytes);
    ~DAVClient();
    DAVClient(const DAVClient &) = delete;
    DAVClient &operator=(const DAVClient &) = delete;

    // True when the server answered the check with 200; every failure is false.
    [[nodiscard]] QCoro::Task<bool> pingCompleter() const;

    // Makes sure the folder exists, then replaces the remote archive with the file.
    QCoro::Task<Result<bool>> backup(QString localFilePath);
    // Makes sure the folder exists, then downloads the remote archive into the
    // home directory's backup file. An empty or unreadable download fails and
    // the backup file keeps what it had.
    QCoro::Task<Result<bool>> restore();

    // Ends the backup or restore under way; it fails with
    // WebDavClient::cancelledText(), and so does every later one.
    void cancel() { _client->cancel(); }
    [[nodiscard]] bool cancelled() const { return _client->cancelled(); }

    // "/Pelko VPN/" + the file name.
    [[nodiscard]] QString backupFile() const;

private:
    QCoro::Task<Result<void>> ensureFolder();
    QCoro::Task<Result<bool>> restoreTo(QString localFilePath);

    // Shared with the check started at construction, which may outlive this object.
    std::shared_ptr<WebDavClient> _client;
    QString _fileName;
    qint64 _maxDownloadBytes;
    Completer<bool> _ping;
};
