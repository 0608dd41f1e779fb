/*
 * Runs backups and restores as coroutines. A backup builds the archive and hands its path to the
 * file picker or the WebDAV upload; a restore first gets an archive into place, then lets
 * restoreArchive write the rows and settle the profile state. Expected ends come back as true or
 * false, while errors carried in a Result are turned into exceptions by fail, so a caller has to
 * handle both.
 */
#include "views/backup_and_restore/backup_jobs.h"

#include "common/app_path.h"
#include "common/dav_client/dav_client.h"
#include "common/dav_client/temporary_backup_upload.h"
#include "common/file_ext.h"
#include "common/utils.h"
#include "controller/app_controller.h"
#include "controller/backup_controller_ext.h"
#include "controller/file_picker.h"
#include "controller/start_controller_ext.h"
#include "database/database.h"
#include "database/profiles_dao.h"
#include "l10n/app_localizations.h"
#include "providers/state_container.h"

#include <QFile>
#include <QFileInfo>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void fail(const QString &text) { throw std::runtime_error(text.toStdString()); }

// A restore reads only what this run put there.
void removeStaleArchive() {
    const QString archive = AppPath::instance().backupFilePath();
    // QFile::remove also answers false for a missing file, so existence is asked first; otherwise
    // a restore with no earlier archive would fail here.
    if (QFileInfo::exists(archive) && !QFile::remove(archive))
        fail(u"cannot replace the previous archive: "_s + archive);
}

// The list as stored now, so the profiles page shows what the restore wrote;
// then the current profile, when the restore removed it, is replaced as a
// deletion replaces it.
QCoro::Task<> settleProfiles(backup_jobs::Stores stores) {
    // stores is taken by value, so the coroutine frame keeps its own copy of the references across
    // each co_await.
    AppController &c = stores.controller;
    auto reading = stores.database.profilesDao().all();
    const Result<QList<Profile>> stored = co_await reading;
    if (!stored.ok()) fail(stored.error());
    const QList<Profile> &profiles = stored.value();
    c.ref().profiles.cell().set(profiles);
    const std::optional<qint64> current = c.ref().config.currentProfileIdProvider.value();
    if (!current) co_return;
    const bool kept =
        std::any_of(profiles.begin(), profiles.end(), [id = *current](const Profile &p) { return p.id == id; });
    if (kept) co_return;
    if (!profiles.isEmpty()) {
        // With profiles 4 and 7 stored in that order and 9 current, 4 becomes current;
        // updateStatus is not called on this path.
        c.ref().config.currentProfileIdProvider.set(profiles.first().id);
        co_return;
    }
    // No profile is left, so the id is cleared before the proxy is told to stop.
    c.ref().config.currentProfileIdProvider.set(std::nullopt);
    co_await SetupControllerExt::updateStatus(c, false);
}

QCoro::Task<> restoreArchive(backup_jobs::Stores stores, RestoreOption option) {
    // The rows must be written before settling, which reads the profile list back from the
    // database.
    co_await BackupControllerExt::restore(stores.controller, stores.database, option);
    co_await settleProfiles(stores);
}

}  // namespace

namespace backup_jobs {

QCoro::Task<bool> backupOnLocal(Stores stores, FilePicker &picker) {
    const QString archive =
        co_await BackupControllerExt::backup(stores.controller, stores.preferences, stores.database);
    if (archive.isEmpty()) co_return false;
    const std::optional<QString> saved = co_await picker.saveFileWithPath(Utils::getBackupFileName(), archive);
    co_return saved.has_value();
}

QCoro::Task<bool> backupOnWebDAV(Stores stores, std::shared_ptr<DAVClient> client) {
    const QString archive =
        co_await BackupControllerExt::backup(stores.controller, stores.preferences, stores.database);
    if (archive.isEmpty()) co_return false;
    const Result<bool> sent = co_await uploadTemporaryBackup(*client, archive);
    // A cancelled transfer can also come back as an error result, so cancellation is asked first;
    // otherwise the user would get an error for their own cancel.
    if (!sent.ok() && client->cancelled()) co_return false;
    if (!sent.ok()) fail(sent.error());
    co_return sent.value();
}

QCoro::Task<bool> restoreOnLocal(Stores stores, QString source, RestoreOption option) {
    removeStaleArchive();
    if (!QFileInfo(source).isFile()) fail(AppLocalizations().invalidBackupFile());
    const Result<void> copied = co_await FileExt::safeCopyAsync(source, AppPath::instance().backupFilePath());
    if (!copied.ok()) fail(copied.error());
    co_await restoreArchive(stores, option);
    co_return true;
}

QCoro::Task<bool> restoreOnWebDAV(Stores stores, std::shared_ptr<DAVClient> client, RestoreOption option) {
    // The download replaces the archive only once it arrived whole and reads
    // as one; a failed one ends the job here, before the restore could read
    // the archive left in place.
    const Result<bool> fetched = co_await client->restore();
    if (!fetched.ok() && client->cancelled()) co_return false;
    if (!fetched.ok()) fail(fetched.error());
    co_await restoreArchive(stores, option);
    co_return true;
}

}  // namespace backup_jobs
