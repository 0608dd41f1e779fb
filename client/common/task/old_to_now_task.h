#pragma once

// Converts data of the first layout (everything inside one settings object:
// settings under older keys, profiles, global rules and scripts with text ids,
// script sources inline) into the current one: settings under the current
// keys, numeric ids, one file per script and profile files under the new ids.
// It writes files only; the caller stores the rows and the settings.

#include "common/json.h"
#include "models/clash_config/rule.h"
#include "models/result.h"
#include "models/script.h"

#include <QHash>
#include <QList>
#include <QString>

#include <QCoroTask>

#include <optional>

struct MigratedLink {
    std::optional<qint64> profileId;  // none: a global rule
    qint64 ruleId = 0;
    std::optional<QString> scene;  // "added" or "disabled"
    bool operator==(const MigratedLink &) const = default;
};

struct OldDataMigration {
    Json configMap;          // the settings object, rewritten in place
    QList<Script> scripts;
    QList<Rule> rules;       // global rules first, then the profiles' added rules as met
    QList<Json> profiles;    // profile entries in the profile JSON form, with their new ids
    QList<MigratedLink> links;
};

// Runs on the calling thread. Files are read below `sourceRoot` and written
// below `targetRoot`. A value of the wrong kind fails the whole conversion;
// files already written stay.
Result<OldDataMigration> _oldToNowTask(Json settings, const QString &sourceRoot, const QString &targetRoot);

// The same on the home directory (source and target), in a worker.
QCoro::Task<Result<OldDataMigration>> oldToNowTask(Json settings);
