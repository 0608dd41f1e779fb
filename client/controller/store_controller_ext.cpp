#include "controller/store_controller_ext.h"

#include "common/app_path.h"
#include "common/caught.h"
#include "common/common_print.h"
#include "models/preferences.h"
#include "common/task/worker.h"
#include "common/user_files.h"
#include "controller/app_controller.h"
#include "database/database.h"
#include "providers/state_container.h"

using namespace Qt::StringLiterals;

namespace StoreControllerExt {

void savePreferencesDebounce(AppController &c) { c.ref().savePreferencesDebounce(); }

QCoro::Task<> handleClear(AppController &c, Preferences &preferences, Database &database,
                          std::function<QCoro::Task<>()> forgetSecrets, std::function<void()> handleExit) {
    // Nothing may write the wiped settings back: neither a save still
    // waiting nor the one the exit flushes.
    c.ref().stopSaving();
    try {
        // First, while the settings that name the session still exist.
        if (forgetSecrets) {
            auto forgetting = forgetSecrets();
            co_await std::move(forgetting);
        }
    } catch (...) {
        logCaught(u"clear all data: keyring"_s);
    }
    try {
        co_await preferences.clearPreferences();
        CommonPrint::instance().log(u"clear preferences"_s);
        database.close();
        if (const auto deleted = Database::deleteFiles(AppPath::instance().databasePath()); !deleted.ok())
            CommonPrint::instance().log(u"clear: database file: "_s + deleted.error(), LogLevel::warning);
        // Here, not through the engine: the engine may be down, and a clear
        // must not depend on it. Everything the client keeps for the user goes,
        // the engine's configuration with its node passwords, the web views'
        // storage, the logs and the crash records among it.
        auto emptying =
            pelko::task::runInWorker([home = AppPath::instance().homeDirPath()] { return removeUserFiles(home); });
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
