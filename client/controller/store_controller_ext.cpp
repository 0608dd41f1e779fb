#include "controller/store_controller_ext.h"

#include "common/app_path.h"
#include "common/caught.h"
#include "common/common_print.h"
#include "common/preferences.h"
#include "common/task/worker.h"
#include "controller/app_controller.h"
#include "database/database.h"
#include "providers/state_container.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// Removes everything inside `folder`, links without following them; the
// folder itself stays. A missing folder is empty. The first entry that could
// not be removed is named.
Result<void> emptyFolder(const QString &folder) {
    QString failed;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        const bool removed = entry.isDir() && !entry.isSymLink() ? QDir(entry.filePath()).removeRecursively()
                                                                 : QFile::remove(entry.filePath());
        if (!removed && failed.isEmpty()) failed = entry.filePath();
    }
    return failed.isEmpty() ? Result<void>::success() : Result<void>::error(failed);
}

}  // namespace

namespace StoreControllerExt {

void savePreferencesDebounce(AppController &c) { c.ref().savePreferencesDebounce(); }

QCoro::Task<> handleClear(AppController &c, Preferences &preferences, Database &database,
                          std::function<void()> handleExit) {
    // Nothing may write the wiped settings back: neither a save still
    // waiting nor the one the exit flushes.
    c.ref().stopSaving();
    try {
        co_await preferences.clearPreferences();
        CommonPrint::instance().log(u"clear preferences"_s);
        database.close();
        if (const auto deleted = Database::deleteFiles(AppPath::instance().databasePath()); !deleted.ok())
            CommonPrint::instance().log(u"clear: database file: "_s + deleted.error(), LogLevel::warning);
        // Here, not through the engine: the engine may be down, and a clear
        // must not depend on it.
        auto emptying =
            pelko::task::runInWorker([folder = AppPath::instance().profilesPath()] { return emptyFolder(folder); });
        if (const Result<void> emptied = co_await std::move(emptying); !emptied.ok())
            CommonPrint::instance().log(u"clear: cannot remove "_s + emptied.error(), LogLevel::warning);
        co_await preferences.clearPreferences();
    } catch (...) {
        logCaught(u"clear all data"_s);
    }
    // Always leave: the data is (partly) gone, so running on would work on a
    // half-cleared store.
    if (handleExit) handleExit();
}

}  // namespace StoreControllerExt
