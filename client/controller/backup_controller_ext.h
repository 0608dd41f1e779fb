#pragma once

// Moving the client's data in and out as a whole: the backup archive of the
// settings, the database and the profile and script files of existing rows;
// the restore of such an archive into the database and the settings; and the
// pruning of profile, provider and script files that no row refers to.

#include "enum/enums.h"

#include <QCoroTask>
#include <QString>

class AppController;
class Database;
class Preferences;

namespace BackupControllerExt {

// The path of the new archive, a scratch file the caller saves or uploads.
// Throws the task's failure.
QCoro::Task<QString> backup(AppController &c, Preferences &preferences, Database &database);

// Restores the home's "backup.zip": the rows always, the settings too unless
// `option` is onlyProfiles. The restore folder is gone afterwards, also on
// failure; failures are thrown.
QCoro::Task<> restore(AppController &c, Database &database, RestoreOption option);

// Has the engine delete the files of the profile, provider and script folders
// that belong to no profile or script; throws the first message the engine
// answers.
QCoro::Task<> shakingStore(AppController &c);

}  // namespace BackupControllerExt
