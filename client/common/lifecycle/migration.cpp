#include "common/lifecycle/migration.h"

#include "models/preferences.h"
#include "state/startup_error.h"

using namespace Qt::StringLiterals;

const QString Migration::kDamagedMessage = u"Local data is damaged. A reset is required to fix this issue."_s;

Migration::Migration(Preferences &preferences, OldToNow oldToNow)
    : _prefs(preferences), _oldToNow(std::move(oldToNow)) {}

namespace {

// Only the oldest layout kept its proxy list style under this key.
bool oldestLayout(const std::optional<Json> &configMap) {
    return configMap && configMap->is_object() && configMap->contains("proxiesStyle");
}

}  // namespace

QCoro::Task<Config> Migration::migrationIfNeeded(std::optional<Json> configMap, Handler handler) {
    qint64 version = co_await _prefs.getVersion();
    _storedVersion = version;

    if (version == currentVersion) {
        const ConfigReadOutcome read = Config::realFromJson(configMap ? &*configMap : nullptr);
        if (read.ok()) {
            // Left by a start that stopped between saving the converted
            // document, which holds these engine settings, and removing them.
            co_await _prefs.clearClashConfig();
            co_return *read.value;
        }
        if (!oldestLayout(configMap)) throw StartupError(kDamagedMessage);
        version = 0;
    } else if (version == 0 && configMap && !oldestLayout(configMap)) {
        // A document of the current layout whose version never reached the
        // store (an earlier client saved the two apart and stopped between):
        // it is read as what it is, and the version follows it.
        const ConfigReadOutcome read = Config::realFromJson(&*configMap);
        if (read.ok()) {
            (void)co_await _prefs.setVersion();
            co_return *read.value;
        }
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
    Config config = co_await std::move(handling);
    // The converted document and its version land together: a document of
    // the new layout without its version would be converted again.
    const bool saved = co_await _prefs.saveConfigAndVersion(config);
    // The old engine settings go only once the document that now holds them
    // is on disk.
    if (movedEngineSettings && saved) co_await _prefs.clearClashConfig();
    co_return config;
}
