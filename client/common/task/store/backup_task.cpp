/*
 * Produces a backup archive in two stages that hand over scratch file paths. backupTask first
 * awaits the database copy, then has _backupTask write the settings and pack everything in a
 * worker. The database copy has to be finished before packing starts, since the archive reads it
 * as an ordinary file.
 */
#include "common/task/store/backup_task.h"

#include "common/app_path.h"
#include "common/file_ext.h"
#include "common/task/store/backup_archive.h"
#include "common/task/worker.h"

#include <QFile>
#include <QSet>

#include <QCoroFuture>

using namespace Qt::StringLiterals;

namespace {

// The archive leaves the machine (a download folder, a WebDAV server): the
// WebDAV password stays in secure storage whatever the map carries.
Json withoutCredentials(Json settings) {
    // `settings` is a copy, so the caller's map keeps its password. The key stays in the written
    // file with an empty text.
    if (settings.is_object()) {
        auto dav = settings.find("davProps");
        if (dav != settings.end() && dav->is_object() && dav->contains("password")) (*dav)["password"] = "";
    }
    return settings;
}

// The result is ignored because the file may not have been created yet.
void removeQuietly(const QString &path) { QFile::remove(path); }

}  // namespace

Result<QString> _backupTask(const Json &settings, const QStringList &allowedNames, const QString &archive,
                            const QString &databaseCopy, const QString &settingsFile) {
    // Run on the spot as a lambda so that its early returns all pass through the deletions below.
    auto outcome = [&]() -> Result<QString> {
        const std::string text = withoutCredentials(settings).dump();
        if (auto written = FileExt::safeWriteAsBytes(settingsFile, QByteArray::fromStdString(text)); !written)
            return Result<QString>::error(written.message);

        const QSet<QString> allowed(allowedNames.begin(), allowedNames.end());
        const AppPath &paths = AppPath::instance();
        QList<ArchiveEntrySource> entries{{u"database.sqlite"_s, databaseCopy}, {u"config.json"_s, settingsFile}};
        entries += collectAllowedFiles(paths.profilesPath(), u"profiles/"_s, allowed);
        entries += collectAllowedFiles(paths.scriptsDirPath(), u"scripts/"_s, allowed);
        if (auto zipped = writeZipArchive(archive, entries); !zipped) return Result<QString>::error(zipped.message);
        return Result<QString>::success(archive);
    }();
    // Must follow writeZipArchive, which reads both files until it returns.
    removeQuietly(settingsFile);
    removeQuietly(databaseCopy);
    if (outcome.isError()) removeQuietly(archive);
    return outcome;
}

QCoro::Task<Result<QString>> backupTask(Json settings, QStringList allowedNames, DatabaseCopier copyDatabase) {
    const AppPath &paths = AppPath::instance();
    const QString archive = paths.tempFilePath();
    const QString databaseCopy = paths.tempFilePath();
    const QString settingsFile = paths.tempFilePath();

    if (QFile::exists(paths.databasePath())) {
        QFuture<Result<void>> copy = copyDatabase(databaseCopy);
        const Result<void> copied = co_await copy;
        // Only the database copy can exist at this point, so nothing else is removed.
        if (copied.isError()) {
            removeQuietly(databaseCopy);
            co_return Result<QString>::error(u"cannot copy the database: "_s + copied.message);
        }
        QFile::setPermissions(databaseCopy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    // Captured by value, so the worker uses its own copies and does not depend on this coroutine's
    // frame.
    auto job = pelko::task::runInWorker(
        [=] { return _backupTask(settings, allowedNames, archive, databaseCopy, settingsFile); });
    Result<QString> done = co_await job;
    if (done.isError()) {  // an exception in the worker skipped its own clean-up
        removeQuietly(settingsFile);
        removeQuietly(databaseCopy);
        removeQuietly(archive);
    }
    co_return done;
}
