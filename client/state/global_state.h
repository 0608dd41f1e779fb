#pragma once

// The process-wide holder of what lives outside the state container: the
// start-up flags, the package information, the expected engine digest, the
// system colours, the proxy's start time with the per-second update cycle,
// the pending telemetry events, the set-up state last applied, the ways to
// tell the user something, the user-script runner and the exit flag. `init` builds everything the first view needs and returns the
// state container: the start-up AppState, the settings (migrated when older),
// the profiles, the first-run defaults, the container with its seeds, the
// language and the window.

#include "common/color/argb.h"
#include "common/json.h"
#include "common/lifecycle/migration.h"
#include "l10n/languages.h"
#include "l10n/locale.h"
#include "models/config/window_props.h"
#include "common/result.h"
#include "models/state/brightness.h"
#include "models/state/message_state.h"
#include "models/state/setup_state.h"
#include "providers/state_container.h"
#include "state/update_cycle.h"
#include "state/user_messages.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <QCoroTask>

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class Database;
class Debouncer;
class Preferences;

struct PackageInfo {
    QString appName;
    QString version;
    bool operator==(const PackageInfo &) const = default;
};

class GlobalState {
public:
    // The system's accent colour where the platform has none.
    static constexpr pelko::color::Argb kFallbackAccent = 0xFFD8C0C3u;
    // Pending telemetry events kept for the next heartbeat, oldest dropped.
    static constexpr qsizetype kMaxPendingTelemetry = 200;

    struct Deps {
        Preferences *preferences = nullptr;
        Database *database = nullptr;
        Debouncer *debouncer = nullptr;  // none: the process-wide one
        Migration::OldToNow oldToNow;
        std::function<PackageInfo()> packageInfo;
        std::function<Brightness()> platformBrightness;
        std::function<std::optional<pelko::color::Argb>()> accentColor;
        std::function<std::optional<pelko::color::Argb>()> dynamicPrimary;
        // Window.init: lock, URL schemes, window options and place.
        std::function<QCoro::Task<>(WindowProps)> initWindow;
        NavigationCells::ItemsSource navigationItems;
        // The program that runs profile scripts; empty: the one beside this program.
        QString scriptRunner;
    };

    // `messages` and `languages` outlive the global state.
    GlobalState(Deps deps, UserMessages &messages, Languages &languages);
    GlobalState(const GlobalState &) = delete;
    GlobalState &operator=(const GlobalState &) = delete;

    // Once per process. Throws StartupError when the settings are damaged or
    // the database cannot be read or restored.
    QCoro::Task<std::unique_ptr<StateContainer>> init(qint64 version, QString coreSHA256);
    // The screens' language: the container's setting (the system's without
    // one) now, and every later choice at once. Part of init; a test that
    // makes its container itself calls it to draw through the same road.
    void followLocale(StateContainer &container);

    // The step init is in, for the start-up error's trace.
    [[nodiscard]] const QString &currentStep() const { return _step; }

    // The proxy runs: a start time is recorded and lies before now.
    [[nodiscard]] bool isStart() const;
    void queueTelemetryEvent(Json event);
    [[nodiscard]] const QList<Json> &pendingTelemetry() const { return _pendingTelemetry; }
    // The queued events, oldest first; the queue is empty afterwards.
    QList<Json> drainTelemetryEvents();

    // Notices and dialogs go to the view that registered for them; before
    // one has, a notice is dropped and a dialog fails.
    // Nothing for an empty text.
    void showNotifier(const QString &text, const std::optional<MessageAction> &action = std::nullopt) const;
    [[nodiscard]] bool canShowMessage() const { return _messages.canAsk(); }
    // True when confirmed, false when cancelled, none when dismissed or while
    // no view is up.
    QCoro::Task<std::optional<bool>> showMessage(MessageRequest request) const;

    // The start time (kept when one is set) and the update cycle with its tasks.
    QCoro::Task<> handleStart(QList<UpdateCycle::Task> tasks);
    // Clears the start time, waits for the engine's listeners to stop, then
    // ends the update cycle.
    QCoro::Task<> handleStop(std::function<QCoro::Task<>()> stopListener);
    [[nodiscard]] UpdateCycle &updateCycle() { return _updates; }

    // The user script's result replacing the configuration; see
    // evaluateProfileScript. Throws the script's error.
    QCoro::Task<Json> handleEvaluate(QString script, Json config) const;
    std::chrono::milliseconds scriptTimeLimit{10'000};

    // What the engine was last set up with; none until the first set-up.
    std::optional<SetupState> lastAppliedSetupState;

    bool autoStart = false;  // set once by the entry point
    bool crashTest = false;  // set by init; the developer options offer a crash test
    bool firstStart = true;  // until the proxy's first start in this process
    bool exiting = false;    // set once by the exit sequence
    std::optional<QDateTime> startTime;
    // The dashboard's banners: the connected node moves almost no data, and
    // the standard mode moves almost no traffic.
    StateCell<bool> dataStuckHint{false};
    StateCell<bool> enhancedHint{false};
    [[nodiscard]] const std::optional<QString> &coreSHA256() const { return _coreSHA256; }
    [[nodiscard]] const std::optional<PackageInfo> &packageInfo() const { return _packageInfo; }
    [[nodiscard]] pelko::color::Argb accentColor() const { return _accentColor; }
    [[nodiscard]] const std::optional<pelko::color::Argb> &corePalettePrimary() const { return _palettePrimary; }
    // The seed of the colour scheme when the settings name none.
    [[nodiscard]] pelko::color::Argb systemSeedColor() const { return _palettePrimary.value_or(_accentColor); }

private:
    void initDynamicColor();
    // Loads the texts of the setting's locale, or of the system's without one.
    void applyLocale(const std::optional<QString> &setting) const;
    QCoro::Task<std::unique_ptr<StateContainer>> initData(qint64 version);
    QCoro::Task<Config> handleMigration(MigrationData data);

    Deps _deps;
    UserMessages &_messages;
    Languages &_languages;
    Migration _migration;
    QString _step;
    std::optional<QString> _coreSHA256;
    std::optional<PackageInfo> _packageInfo;
    pelko::color::Argb _accentColor = kFallbackAccent;
    std::optional<pelko::color::Argb> _palettePrimary;
    QList<Json> _pendingTelemetry;
    UpdateCycle _updates;
    // The context of the locale setting's listener.
    std::unique_ptr<QObject> _localeWatch;
};
