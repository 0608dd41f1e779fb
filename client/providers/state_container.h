#pragma once

// The one container of the application's state cells: the run-time cells,
// the settings cells, the cells the screens set, the profile and script lists
// of the store, and every cell derived from them. Made once at start-up with
// the seeds of the start-up AppState and Config; tests make as many as they
// like.
//
// Settings are saved from here: every change of the composed settings
// document asks for a save 600 ms after the last change, and the save writes
// the document as it is then. The settings cells live as long as the
// container, so a change made before any screen exists is saved too.

#include "common/lifetime.h"
#include "models/config/config.h"
#include "providers/app/app_cells.h"
#include "providers/config/config_cells.h"
#include "providers/database/profile_cells.h"
#include "providers/database/rule_cells.h"
#include "providers/derived/group_view_cells.h"
#include "providers/derived/layout_cells.h"
#include "providers/derived/lookup_cells.h"
#include "providers/derived/navigation_cells.h"
#include "providers/derived/service_state_cells.h"
#include "providers/derived/setup_state_cells.h"
#include "providers/overrides.h"
#include "providers/app/view_cells.h"

#include "common/completer.h"

#include <QObject>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Database;
class Debouncer;

struct StateContainerDeps {
    Database *database = nullptr;    // required
    Debouncer *debouncer = nullptr;  // none: the process-wide debouncer
    // Writes the settings document (the preferences store in the program);
    // true once written.
    std::function<QCoro::Task<bool>(Config)> saveConfig;
    NavigationCells::ItemsSource navigationItems;
    LookupCells::SystemSeed systemSeedColor;
};

class StateContainer {
public:
    StateContainer(StateContainerDeps deps, const Overrides &overrides);
    ~StateContainer();
    StateContainer(const StateContainer &) = delete;
    StateContainer &operator=(const StateContainer &) = delete;

    // The current settings as one document (the source of every save).
    [[nodiscard]] Config currentConfig() const { return config.configProvider.value(); }
    // Saves the settings 600 ms after the last request.
    void savePreferencesDebounce();
    // Runs a pending debounced save now and completes once every save begun
    // so far has finished (the exit and hide-to-tray bound the wait).
    QCoro::Task<> flushPreferences();
    // For good: drops the pending save and refuses every later one, so that
    // wiped settings are not written back (not even by the exit's flush).
    void stopSaving();

    AppCells app;
    ConfigCells config;
    ViewCells view;
    Profiles profiles;
    Scripts scripts;
    RuleCells rules;

    LayoutCells layout;
    LookupCells lookups;
    GroupViewCells groups;
    NavigationCells navigation;
    ServiceStateCells services;
    SetupStateCells setup;

private:
    void save();
    QCoro::Task<> tracked(QCoro::Task<bool> saving, Lifetime::Token life);

    StateContainerDeps _deps;
    int _saving = 0;
    bool _savingStopped = false;
    std::vector<Completer<bool>> _idleWaiters;
    QObject _listeners;
    Lifetime _lifetime;
};
