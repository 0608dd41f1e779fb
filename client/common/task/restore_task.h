#pragma once

// Reading a backup archive back: unpacking it into the restore folder under
// guard, reading its settings and checking its database before anything of
// it is used, and putting the profile and script files of its rows into place.

#include "common/json.h"
#include "common/task/backup_archive.h"
#include "common/task/old_to_now_task.h"
#include "models/state/migration_data.h"
#include "models/result.h"

#include <QString>

#include <QCoroTask>

// Reads the archive at `archive` through `restoreDir` into `home`. A refused
// archive or one without config.json fails with the invalid-backup text.
// configMap is the decoded config.json (none for JSON null). An archive of the
// old layout ("version" missing, null or 0) is converted and its database
// ignored; otherwise the lists are the rows of the archive's database (none
// without one), and the files of its profiles and scripts are copied into
// `home` before anything else changes. `restoreDir` is gone when this returns,
// on success and on failure alike: the outcome alone tells the caller how the
// restore went.
Result<MigrationData> _restoreTask(const QString &archive, const QString &restoreDir, const QString &home,
                                   const ExtractLimits &limits = {});

// The same on the home directory's backup.zip and restore folder, in a worker.
QCoro::Task<Result<MigrationData>> restoreTask();

// Opens an archive's database read-only with SQLite's defensive checks,
// refuses one that is damaged or not of this client's schema, and reads its
// profiles (in list order), scripts, rules and links; no configMap.
Result<MigrationData> readArchiveDatabase(const QString &path);

// root/profiles/<id>.yaml and root/scripts/<id>.js
QString _getProfilePath(const QString &root, const QString &id);
QString _getScriptPath(const QString &root, const QString &id);
