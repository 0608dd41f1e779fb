#pragma once

// Writing the backup archive: settings, a consistent copy of the database and
// the profile and script files of the rows that exist.

#include "common/json.h"
#include "common/result.h"

#include <QFuture>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <functional>

// Writes a consistent copy of the live database to the given path. The live
// file may be in WAL mode with commits still in its log, so a byte copy of the
// main file could miss them or catch a page mid-write: the copy comes from the
// database's own connection.
using DatabaseCopier = std::function<QFuture<Result<void>>(QString target)>;

// Gives the path of the finished archive, a fresh owner-only file in the
// client's scratch folder that the caller saves or uploads and then deletes.
// The settings map is written as config.json; `allowedNames` are the profile
// ("<id>.yaml") and script ("<id>.js") file names of existing rows. Nothing
// else is left behind, on success or failure.
QCoro::Task<Result<QString>> backupTask(Json settings, QStringList allowedNames, DatabaseCopier copyDatabase);

// The part that runs in the worker, once the database copy lies at `databaseCopy`:
// writes the settings to `settingsFile`, the archive to `archive`, deletes
// the two inputs and, on failure, the archive.
Result<QString> _backupTask(const Json &settings, const QStringList &allowedNames, const QString &archive,
                            const QString &databaseCopy, const QString &settingsFile);
