#pragma once

// Reading a backup archive back: unpacking it into the restore folder under
// guard, reading its settings and checking its database before anything of
// it is used, and putting the profile and script files of its rows into place.

#include "common/json.h"
#include "common/task/backup_archive.h"
#include "common/task/old_to_now_task.h"
#include "models/result.h"

#include <QList>
#include <QString>

#include <QCoroTask>

#include <optional>

struct RestoredArchive {
    // The decoded config.json; none when it holds JSON null.
    std::optional<Json> configMap;
    // "version" of the settings; 0 (missing, null or 0) marks the old layout,
    // whose data lives inside the settings and whose database is ignored.
    qint64 version = 0;
    // The archive's database in the restore folder, checked and ready for a
    // read-only connection; none when the archive has none or is old.
    std::optional<QString> databasePath;
    // Old layout: the converted data (its configMap is also configMap above);
    // its script and profile files are already in the home directory.
    std::optional<OldDataMigration> migrated;
    // The rows whose files were copied into the home directory.
    QList<qint64> profileIds;
    QList<qint64> scriptIds;
};

// Reads the archive at `archive` through `restoreDir` into `home`. A refused
// archive or one without config.json fails with the invalid-backup text.
Result<RestoredArchive> _restoreTask(const QString &archive, const QString &restoreDir, const QString &home,
                                     const ExtractLimits &limits = {});

// The same on the home directory's backup.zip and restore folder, in a worker.
QCoro::Task<Result<RestoredArchive>> restoreTask();

// Opens an archive's database read-only with SQLite's defensive checks and
// refuses one that is damaged or not of this client's schema.
struct CheckedDatabaseIds {
    QList<qint64> profileIds;
    QList<qint64> scriptIds;
};
Result<CheckedDatabaseIds> checkArchiveDatabase(const QString &path);

// root/profiles/<id>.yaml and root/scripts/<id>.js
QString _getProfilePath(const QString &root, const QString &id);
QString _getScriptPath(const QString &root, const QString &id);
