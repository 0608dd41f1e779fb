/*
 * Sends a backup archive through DAVClient::backup and deletes the local file when the coroutine's
 * locals are destroyed, whatever the upload's result.
 */
#include "common/dav_client/temporary_backup_upload.h"

#include "common/dav_client/dav_client.h"

#include <QFile>

namespace {

struct RemoveOnExit {
    QString path;
    ~RemoveOnExit() { QFile::remove(path); }
};

}  // namespace

QCoro::Task<Result<bool>> uploadTemporaryBackup(DAVClient &client, QString archivePath) {
    const RemoveOnExit cleanup{archivePath};
    auto upload = client.backup(archivePath);
    Result<bool> sent = co_await upload;
    co_return sent;
}
