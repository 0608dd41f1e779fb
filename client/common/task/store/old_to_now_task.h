#pragma once

// Converts data of the first layout (everything inside one settings object:
// settings under older keys, profiles, global rules and scripts with text ids,
// script sources inline) into the current one: settings under the current
// keys, numeric ids, one file per script and profile files under the new ids.
// It writes files only; the caller stores the rows and the settings.

#include "common/json.h"
#include "common/result.h"
#include "models/state/migration_data.h"

#include <QString>

#include <QCoroTask>

// Runs on the calling thread. Files are read below `sourceRoot` and written
// below `targetRoot`. A value of the wrong kind fails the whole conversion;
// files already written stay. The result's configMap is the rewritten
// settings object (old keys stay beside the new ones); rules hold the global
// rules first, then the profiles' added rules as met; links are in the order made.
// The new ids follow from `settings` alone: the same settings converted again
// give the same ids, rows and file names.
Result<MigrationData> _oldToNowTask(Json settings, const QString &sourceRoot, const QString &targetRoot);

// The same on the home directory (source and target), in a worker.
QCoro::Task<Result<MigrationData>> oldToNowTask(Json settings);
