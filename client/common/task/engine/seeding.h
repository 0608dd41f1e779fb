#pragma once

// Puts the engine's data files in place from the packaged assets: the four
// geodata files into the home folder and the two rule lists into its
// "ruleset" folder. A file already there is never compared or replaced.

#include "common/result.h"

#include <QCoroTask>
#include <QList>
#include <QString>

struct SeedFile {
    QString asset;   // below the asset root, e.g. "assets/data/GEOIP.dat"
    QString target;  // below the target folder
};

namespace Seeding {

// In the order they are copied.
[[nodiscard]] const QList<SeedFile> &geoFiles();
[[nodiscard]] const QList<SeedFile> &rulesetFiles();

// The folder that holds "assets/": the one the executable lives in.
[[nodiscard]] QString defaultAssetRoot();

// Copies every missing file, in order, each through a file beside the target
// that is renamed over it once complete, so an interrupted copy never leaves
// a damaged file that a later run would take as present. Stops at the first
// failure; files copied before it stay. Gives the number of files copied.
[[nodiscard]] Result<int> seedFiles(const QString &assetRoot, const QString &targetDir, const QList<SeedFile> &files);

// The same in a background worker.
QCoro::Task<Result<int>> seedFilesTask(QString assetRoot, QString targetDir, QList<SeedFile> files);

}  // namespace Seeding
