#include "controller/store_controller_ext.h"

#include "common/app_path.h"
#include "common/caught.h"
#include "common/common_print.h"
#include "common/preferences.h"
#include "controller/app_controller.h"
#include "controller/engine_file_delete.h"
#include "database/database.h"
#include "providers/state_container.h"

#include <QDirIterator>

using namespace Qt::StringLiterals;

namespace {

// Every entry below `folder`, parents before their contents; links are listed
// but never entered. A missing folder has no entries.
QStringList listRecursively(const QString &folder) {
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) entries << it.next();
    return entries;
}

}  // namespace

namespace StoreControllerExt {

void savePreferencesDebounce(AppController &c) { c.ref().savePreferencesDebounce(); }

QCoro::Task<> handleClear(AppController &c, Preferences &preferences, Database &database,
                          std::function<void()> handleExit) {
    try {
        co_await preferences.clearPreferences();
        CommonPrint::instance().log(u"clear preferences"_s);
        database.close();
        if (const auto deleted = Database::deleteFiles(AppPath::instance().databasePath()); !deleted.ok())
            CommonPrint::instance().log(u"clear: database file: "_s + deleted.error(), LogLevel::warning);
        for (const QString &entry : listRecursively(AppPath::instance().profilesPath())) {
            // The replies are not examined: whatever stays is gone with the next clear.
            (void)co_await EngineFileDelete::deleteFile(c, entry);
        }
        co_await preferences.clearPreferences();
    } catch (...) {
        logCaught(u"clear all data"_s);
    }
    // Always leave: the data is (partly) gone, so running on would work on a
    // half-cleared store.
    if (handleExit) handleExit();
}

}  // namespace StoreControllerExt
