#pragma once

// The process-wide holder of what lives outside the state container: the
// start-up flags, the package information, the expected engine digest, the
// system colours, the proxy's start time, the pending telemetry events and
// the exit flag. `init` builds everything the first view needs and returns the
// state container: the start-up AppState, the settings (migrated when older),
// the profiles, the first-run defaults, the container with its seeds, the
// language and the window.

#include "common/color/argb.h"
#include "common/json.h"
#include "common/migration.h"
#include "l10n/locale.h"
#include "models/config/window_props.h"
#include "models/state/brightness.h"
#include "providers/state_container.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <QCoroTask>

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
        std::function<Locale()> platformLocale;
        std::function<void(const Locale &)> loadLocale;
        // Window.init: lock, URL schemes, window options and place.
        std::function<QCoro::Task<>(WindowProps)> initWindow;
        // Passed on to the container.
        std::function<std::optional<QString>()> authToken;
        NavigationCells::ItemsSource navigationItems;
    };

    explicit GlobalState(Deps deps);
    GlobalState(const GlobalState &) = delete;
    GlobalState &operator=(const GlobalState &) = delete;

    // Once per process. Throws StartupError when the settings are damaged or
    // the database cannot be read or restored.
    QCoro::Task<std::unique_ptr<StateContainer>> init(qint64 version, QString coreSHA256);

    // The step init is in, for the start-up error's trace.
    [[nodiscard]] const QString &currentStep() const { return _step; }

    // The proxy runs: a start time is recorded and lies before now.
    [[nodiscard]] bool isStart() const;
    void queueTelemetryEvent(Json event);
    [[nodiscard]] const QList<Json> &pendingTelemetry() const { return _pendingTelemetry; }

    bool autoStart = false;  // set once by the entry point
    bool crashTest = false;  // set by init; the developer options offer a crash test
    bool firstStart = true;  // until the proxy's first start in this process
    bool exiting = false;    // set once by the exit sequence
    std::optional<QDateTime> startTime;
    [[nodiscard]] const std::optional<QString> &coreSHA256() const { return _coreSHA256; }
    [[nodiscard]] const std::optional<PackageInfo> &packageInfo() const { return _packageInfo; }
    [[nodiscard]] pelko::color::Argb accentColor() const { return _accentColor; }
    [[nodiscard]] const std::optional<pelko::color::Argb> &corePalettePrimary() const { return _palettePrimary; }
    // The seed of the colour scheme when the settings name none.
    [[nodiscard]] pelko::color::Argb systemSeedColor() const { return _palettePrimary.value_or(_accentColor); }

private:
    void initDynamicColor();
    QCoro::Task<std::unique_ptr<StateContainer>> initData(qint64 version);
    QCoro::Task<Migration::Handled> handleMigration(MigrationData data);

    Deps _deps;
    Migration _migration;
    QString _step;
    std::optional<QString> _coreSHA256;
    std::optional<PackageInfo> _packageInfo;
    pelko::color::Argb _accentColor = kFallbackAccent;
    std::optional<pelko::color::Argb> _palettePrimary;
    QList<Json> _pendingTelemetry;
};
