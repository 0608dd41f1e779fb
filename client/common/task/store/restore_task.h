#pragma once

// Reading a backup archive back: unpacking it into the restore folder under
// guard, reading its settings and checking its database before anything of
// it is used, and staging the profile and script files of its rows for the
// caller to place once it is ready to commit the rows.

#include "common/json.h"
#include "common/task/store/backup_archive.h"
#include "common/task/store/old_to_now_task.h"
#include "common/task/store/staged_files.h"
#include "models/state/migration_data.h"
#include "common/result.h"

#include <QString>

#include <QCoroTask>

#include <memory>

// What a restore read, its files staged: nothing of the home has changed yet.
// The restore folder lives as long as `files`.
struct StagedRestore {
    MigrationData data;
    std::shared_ptr<StagedFiles> files;
};

// Reads the archive at `archive` through `restoreDir` into `home`. A refused
// archive or one without config.json fails with the invalid-backup text.
// configMap is the decoded config.json (none for JSON null). An archive of the
// old layout ("version" missing, null or 0) is converted and its database
// ignored; otherwise the lists are the rows of the archive's database (none
// without one). The files of its profiles and scripts are staged below
// `restoreDir`, bound for `home`, which this never changes. On failure
// `restoreDir` is gone when this returns; on success it goes with the staged
// files.
Result<StagedRestore> _restoreTask(const QString &archive, const QString &restoreDir, const QString &home,
                                   const ExtractLimits &limits = {});

// The same on the home directory's backup.zip and restore folder, in a worker.
QCoro::Task<Result<StagedRestore>> restoreTask();

// Opens an archive's database read-only with SQLite's defensive checks,
// refuses one that is damaged or not of this client's schema, and reads its
// profiles (in list order), scripts, rules and links; no configMap.
Result<MigrationData> readArchiveDatabase(const QString &path);

// root/profiles/<id>.yaml and root/scripts/<id>.js
QString _getProfilePath(const QString &root, const QString &id);
QString _getScriptPath(const QString &root, const QString &id);
