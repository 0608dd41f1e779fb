/*
 * Carries a start from the stored settings to a seeded state container, and afterwards serves the
 * running program: start and stop of the proxy's clock, queued telemetry, notices, script runs and
 * the language. init() runs its stages strictly in turn, since the container's seeds need the
 * migrated settings and the locale needs the seeded container. Failures in those stages surface as
 * exceptions, with the stage's name left in `_step`. The container goes to the caller, but its
 * callbacks reach back into this object and the preferences, so both must outlive it.
 */
#include "state/global_state.h"

#include "common/caught.h"
#include "common/clock.h"
#include "models/preferences.h"
#include "database/database.h"
#include "database/profiles_dao.h"
#include "l10n/locale_resolution.h"
#include "state/script_evaluator.h"
#include "state/startup_error.h"

#include <stdexcept>

#include <QCoroFuture>

using namespace Qt::StringLiterals;

// The migration is built from `_deps`, not from the parameter, which has been moved from by then;
// `_deps` must therefore stay declared before `_migration`. The preferences must not be null.
GlobalState::GlobalState(Deps deps, UserMessages &messages, Languages &languages)
    : _deps(std::move(deps)), _messages(messages), _languages(languages),
      _migration(*_deps.preferences, _deps.oldToNow) {}

// The comparison is strict: a start time equal to now, or one still ahead, does not count as
// running.
bool GlobalState::isStart() const { return startTime && *startTime < Clock::instance().now(); }

// Room is made before the new event goes in: with 200 queued, the oldest is dropped to leave 199,
// and the append brings it back to 200.
void GlobalState::queueTelemetryEvent(Json event) {
    while (_pendingTelemetry.size() >= kMaxPendingTelemetry) _pendingTelemetry.removeFirst();
    _pendingTelemetry.push_back(std::move(event));
}

// The exchange leaves a fresh empty list behind, so events queued later never mix with those
// handed out.
QList<Json> GlobalState::drainTelemetryEvents() { return std::exchange(_pendingTelemetry, {}); }

void GlobalState::showNotifier(const QString &text, const std::optional<MessageAction> &action) const {
    if (text.isEmpty()) return;
    _messages.notify(text, action);
}

QCoro::Task<std::optional<bool>> GlobalState::showMessage(MessageRequest request) const {
    QCoro::Task<std::optional<bool>> showing = _messages.ask(std::move(request));
    co_return co_await std::move(showing);
}

QCoro::Task<> GlobalState::handleStart(QList<UpdateCycle::Task> tasks) {
    // A repeated start keeps the first time, so the run time goes on counting, while the tasks are
    // handed to the cycle again.
    if (!startTime) startTime = Clock::instance().now();
    _updates.start(std::move(tasks));
    co_return;
}

QCoro::Task<> GlobalState::handleStop(std::function<QCoro::Task<>()> stopListener) {
    // Cleared ahead of the wait, so isStart() is already false while the listeners are still
    // stopping. An empty stopListener skips the wait.
    startTime.reset();
    if (stopListener) {
        QCoro::Task<> stopping = stopListener();
        co_await std::move(stopping);
    }
    _updates.stop();
}

// Turns the evaluator's Result into a value or an exception: a failed run is thrown as a
// runtime_error with its message. The time limit is read at each call, so a change of it applies
// from the next script on.
QCoro::Task<Json> GlobalState::handleEvaluate(QString script, Json config) const {
    ScriptRunner runner;
    runner.program = _deps.scriptRunner.isEmpty() ? defaultScriptRunnerProgram() : _deps.scriptRunner;
    runner.timeLimit = scriptTimeLimit;
    QCoro::Task<Result<Json>> running = evaluateProfileScript(std::move(script), std::move(config), std::move(runner));
    Result<Json> result = co_await std::move(running);
    if (!result) throw std::runtime_error(result.message.toStdString());
    co_return std::move(*result.data);
}

QCoro::Task<std::unique_ptr<StateContainer>> GlobalState::init(qint64 version, QString coreSHA256) {
    _step = u"init"_s;
    // The digest doubles as the mark that init has run: a second call throws here, before the
    // flags or colours are touched.
    if (_coreSHA256) throw StartupError(u"coreSHA256 is already set"_s);
    _coreSHA256 = std::move(coreSHA256);
    crashTest = true;
    // The colours come before initData because the container built there takes its seed colour
    // from them.
    initDynamicColor();
    co_return co_await initData(version);
}

// Nothing thrown by the platform's readers gets out, so missing colours cannot stop a start. The
// palette is read first and is kept even if the accent reader then throws.
void GlobalState::initDynamicColor() {
    try {
        if (_deps.dynamicPrimary) _palettePrimary = _deps.dynamicPrimary();
        const auto accent = _deps.accentColor ? _deps.accentColor() : std::nullopt;
        // A platform without a reader and a reader that finds nothing end alike, in the fallback.
        _accentColor = accent.value_or(kFallbackAccent);
    } catch (...) {
        // The colours stay as they were; the scheme then grows from the fallback.
        logCaught(u"system colours not read"_s, LogLevel::info);
    }
}

// Each stage writes its name to `_step` before it begins, so an exception leaves the name of the
// stage that failed; only a complete start clears it.
QCoro::Task<std::unique_ptr<StateContainer>> GlobalState::initData(qint64 version) {
    _step = u"initial AppState"_s;
    const Brightness brightness = _deps.platformBrightness ? _deps.platformBrightness() : Brightness::light;
    // The AppState is a temporary that is gone after this line; the seeds hold their own copies
    // across the waits below.
    const Overrides appOverrides = buildAppStateOverrides(AppState::initial(brightness, version));

    _step = u"package information"_s;
    if (_packageInfo) throw StartupError(u"packageInfo is already set"_s);
    _packageInfo = _deps.packageInfo ? _deps.packageInfo() : PackageInfo{};

    _step = u"settings"_s;
    Preferences &prefs = *_deps.preferences;
    std::optional<Json> configMap = co_await prefs.getConfigMap();

    _step = u"migration"_s;
    auto migrating =
        _migration.migrationIfNeeded(std::move(configMap), [this](MigrationData d) { return handleMigration(d); });
    Config config = co_await std::move(migrating);

    _step = u"profiles"_s;
    // Read after the migration, which may have restored rows into the database.
    auto reading = _deps.database->read<QList<Profile>>([](SQLite::Database &c) { return ProfilesDao::all(c); });
    const Result<QList<Profile>> profiles = co_await reading;
    if (profiles.isError()) throw StartupError(profiles.message);

    _step = u"first-run defaults"_s;
    // The defaults go into the document before the seeds are built from it, so the cells start
    // with them. The mark is set after the save: a start cut short between the two applies the
    // defaults again at the next one.
    if (!co_await prefs.getBootDefaultsApplied()) {
        config.appSettingProps.autoLaunch = true;
        config.appSettingProps.silentLaunch = true;
        config.appSettingProps.autoRun = true;
        co_await prefs.saveConfig(config);
        co_await prefs.setBootDefaultsApplied();
    }

    _step = u"state container"_s;
    StateContainerDeps deps;
    deps.database = _deps.database;
    deps.debouncer = _deps.debouncer;
    // `prefs` refers to the object behind the pointer in `_deps`, not to a local, so the callback
    // stays valid once this coroutine has ended.
    deps.saveConfig = [&prefs](Config c) { return prefs.saveConfig(std::move(c)); };
    deps.navigationItems = _deps.navigationItems;
    // Asks this object at each call instead of copying the colour, and gives the same answer for
    // either brightness.
    deps.systemSeedColor = [this](Brightness) { return systemSeedColor(); };
    auto container = std::make_unique<StateContainer>(std::move(deps), appOverrides + buildConfigOverrides(config));

    _step = u"profiles cell"_s;
    // The rows were just read: only those out of place are written back.
    // Rewriting all of them held a start with many profiles up by tens of
    // milliseconds, the view's first queries waiting behind the write.
    container->profiles.reorder(*profiles);

    _step = u"locale"_s;
    // Reads the language from the container's cell, so it has to follow the seeding.
    followLocale(*container);

    _step = u"window"_s;
    if (_deps.initWindow) {
        auto window = _deps.initWindow(config.windowProps);
        co_await std::move(window);
    }
    _step.clear();
    co_return container;
}

// Applies the present setting first, then listens. One listener context is held at a time: another
// call destroys the previous one.
void GlobalState::followLocale(StateContainer &container) {
    applyLocale(container.config.appSettingProvider.value().locale);
    // A language chosen later (the dashboard's picker) switches the texts at
    // once; none follows the system's language again.
    _localeWatch = std::make_unique<QObject>();
    container.config.appSettingProvider.listen(_localeWatch.get(),
                                               [this](const AppSettingProps &previous, const AppSettingProps &next) {
                                                   // The listener hears a change of any application
                                                   // setting; switching autoLaunch, for example, must
                                                   // not load the texts again.
                                                   if (previous.locale != next.locale) applyLocale(next.locale);
                                               });
}

// The system's locales are asked for on each call, not remembered from the start.
void GlobalState::applyLocale(const std::optional<QString> &setting) const {
    _languages.load(screensLocale(setting, _languages.systemLocales()));
}

QCoro::Task<Config> GlobalState::handleMigration(MigrationData data) {
    // The settings are parsed before any row is written, so a damaged document ends the start with
    // the database untouched by this step. A missing document is passed on as a null pointer.
    const ConfigReadOutcome read = Config::realFromJson(data.configMap ? &*data.configMap : nullptr);
    if (!read.ok()) throw StartupError(read.error);
    // The rows first: the settings the migration then saves may point at them.
    auto restoring = _deps.database->restore(data.profiles, data.scripts, data.rules, data.links);
    const Result<void> restored = co_await restoring;
    if (restored.isError()) throw StartupError(restored.message);
    co_return *read.value;
}
