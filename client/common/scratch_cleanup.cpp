#include "common/scratch_cleanup.h"

#include "common/app_path.h"
#include "common/file_ext.h"

#include <QDir>

void removeLeftoverScratchFiles() {
    const AppPath &paths = AppPath::instance();
    QDir(paths.tempDirPath()).removeRecursively();
    // No other writer runs yet: every unfinished copy is a leftover, whatever its age.
    FileExt::removeWriteLeftovers(paths.sharedPreferencesPath(), std::chrono::seconds(0));
}
