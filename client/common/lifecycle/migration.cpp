#include "common/lifecycle/migration.h"

#include "models/preferences.h"
#include "state/startup_error.h"

using namespace Qt::StringLiterals;

const QString Migration::kDamagedMessage = u"Local data is damaged. A reset is required to fix this issue."_s;

Migration::Migration(Preferences &preferences, OldToNow oldToNow)
    : _prefs(preferences), _oldToNow(std::move(oldToNow)) {}

QCoro::Task<Config> Migration::migrationIfNeeded(std::optional<Json> configMap, Handler handler) {
    qint64 version = co_await _prefs.getVersion();
    _storedVersion = version;

    if (version == currentVersion) {
        const ConfigReadOutcome read = Config::realFromJson(configMap ? &*configMap : nullptr);
        if (read.ok()) co_return *read.value;
        // Only the oldest layout kept its proxy list style under this key.
        const bool oldest = configMap && configMap->is_object() && configMap->contains("proxiesStyle");
        if (!oldest) throw StartupError(kDamagedMessage);
        version = 0;
    }

    MigrationData data;
    data.configMap = configMap;
    bool movedEngineSettings = false;
    if (version == 0 && configMap) {
        Json settings = *configMap;
        if (const auto engine = co_await _prefs.getClashConfigMap()) {
            settings["patchClashConfig"] = *engine;
            movedEngineSettings = true;
        }
        auto conversion = _oldToNow(std::move(settings));
        Result<MigrationData> converted = co_await std::move(conversion);
        if (converted.isError()) throw StartupError(converted.message);
        data = std::move(*converted.data);
    }

    auto handling = handler(std::move(data));
    const Handled handled = co_await std::move(handling);
    const bool versionSaved = co_await _prefs.setVersion();
    // The old engine settings go only once the document that now holds them
    // and the version are on disk.
    if (movedEngineSettings && handled.saved && versionSaved) co_await _prefs.clearClashConfig();
    co_return handled.config;
}
