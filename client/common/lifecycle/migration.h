#pragma once

// Brings the stored settings to the current data version (1) at start-up.
// Version 1 is read as it is, and so is a document of the current layout
// stored without a version. Older data, and data of a version this client
// does not know, go through a handler that builds the settings document and
// restores the converted rows into the database; the oldest layout (no
// version, settings and lists in one document, the engine settings under
// "clash_config") is converted first, in a worker.
//
// Order of the writes, so that a crash at any point leaves data a next start
// can still migrate: the database rows first (the handler), then the new
// document together with "version" 1 in one write, and only then is
// "clash_config" removed. A crash after the rows converts the same data again
// into the same ids, so the rows and files land on the first run's; one after
// the document leaves a "clash_config" that the next start removes.

#include "common/json.h"
#include "models/config/config.h"
#include "common/result.h"
#include "models/state/migration_data.h"

#include <QCoroTask>

#include <functional>
#include <optional>

class Preferences;

class Migration {
public:
    static constexpr qint64 currentVersion = 1;
    static const QString kDamagedMessage;  // "Local data is damaged. A reset is required to fix this issue."

    // Restores the data's rows and gives the settings document to save.
    using Handler = std::function<QCoro::Task<Config>(MigrationData)>;
    using OldToNow = std::function<QCoro::Task<Result<MigrationData>>(Json)>;

    // `oldToNow` converts the oldest layout (the worker task on the home
    // directory in the program).
    Migration(Preferences &preferences, OldToNow oldToNow);

    // The settings in the current version. Throws StartupError with
    // kDamagedMessage for a version-1 document that does not read (and is not
    // of the oldest layout), or with the reason a conversion or the handler
    // failed; then nothing of the settings is written.
    QCoro::Task<Config> migrationIfNeeded(std::optional<Json> configMap, Handler handler);

    // The version found by the last migrationIfNeeded; none before.
    [[nodiscard]] std::optional<qint64> storedVersion() const { return _storedVersion; }

private:
    Preferences &_prefs;
    OldToNow _oldToNow;
    std::optional<qint64> _storedVersion;
};
