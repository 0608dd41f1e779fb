#pragma once

// The engine-event listener of the application: files log lines and
// connections into the state, records delays, refreshes the groups when
// delays or providers change, marks the engine disconnected when its link
// breaks, and keeps the engine in step with three settings (the log stream,
// the live settings, the profile being set up). It lives as long as the
// main view.

// moc does not parse the C++20 concepts these headers reach.
#ifndef Q_MOC_RUN
#include "common/lifetime.h"
#include "core/core_event_manager.h"
#include "models/config/app_setting_props.h"
#include "models/core/params.h"
#include "models/state/setup_state.h"
#include "providers/app/app_cells.h"
#include "providers/cells/state_cell.h"
#endif

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

class CoreAppHooks;
class CoreController;

// The state cells the listener reads and writes.
struct CoreManagerCells {
    AppCells &app;
    StateCell<AppSettingProps> &appSetting;
    StateCell<std::optional<SetupState>> &currentSetupState;
    StateCell<UpdateParams> &updateParams;
};

class CoreManager final : public QObject, public CoreEventListener {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CoreManager)
public:
    static constexpr std::chrono::milliseconds delayRefreshWait{5000};
    static constexpr std::chrono::milliseconds loadedRefreshWait{5000};
    static constexpr std::chrono::milliseconds groupsDebounce{600};
    static constexpr std::chrono::milliseconds configDebounce{600};

    // Registers with the event queue at once and sends startLog or stopLog
    // for the present log setting.
    CoreManager(CoreController &controller, CoreManagerCells cells, CoreAppHooks &hooks,
                CoreEventManager &events = CoreEventManager::instance(), QObject *parent = nullptr);
    ~CoreManager() override;

    void onLog(const Log &log) override;
    void onDelay(const Delay &delay) override;
    void onRequest(const TrackerInfo &trackerInfo) override;
    void onLoaded(const QString &providerName) override;
    void onCrash(const QString &message) override;

    // The two debounced pushes of the application core (600 ms each).
    void updateGroupsDebounce();
    void updateConfigDebounce();

private:
    QCoro::Task<> loadProvider(QString providerName);
    QCoro::Task<> refreshAfterLoad(QString providerName);
    // Shuts the engine down, then tells the application when it was `lost`.
    QCoro::Task<> shutdownAfterCrash(QString message, bool lost);
    void setProvider(const ExternalProvider &provider);
    void applyOpenLogs(bool open);

    CoreController &_controller;
    CoreManagerCells _cells;
    CoreAppHooks &_hooks;
    CoreEventManager &_events;
    Lifetime _lifetime;
};
