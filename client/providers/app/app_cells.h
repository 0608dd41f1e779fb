#pragma once

// The run-time state cells, each starting from the field of the start-up
// AppState of the same meaning. Lists, maps and rings are held by identity:
// a change sets a changed copy (a ring: a new ring object).

#include "models/state/app_state.h"
#include "providers/state_cell.h"

class AppCells {
public:
    explicit AppCells(const AppState &initial);
    AppCells(const AppCells &) = delete;
    AppCells &operator=(const AppCells &) = delete;

    StateCell<bool> initProvider;
    StateCell<bool> backBlockProvider;
    StateCell<PageLabel> currentPageLabelProvider;
    StateCell<Shared<QList<Package>>> packagesProvider;
    StateCell<qint64> sortNumProvider;
    StateCell<QSizeF> viewSizeProvider;
    StateCell<double> sideWidthProvider;
    StateCell<Shared<DelayMap>> delayDataSourceProvider;
    StateCell<Shared<QList<Group>>> groupsProvider;
    StateCell<qint64> checkIpNumProvider;
    StateCell<Brightness> systemBrightnessProvider;
    StateCell<std::optional<qint64>> runTimeProvider;
    StateCell<Shared<QList<ExternalProvider>>> providersProvider;
    StateCell<std::optional<QString>> localIpProvider;
    StateCell<Ring<TrackerInfo>> requestsProvider;
    StateCell<qint64> versionProvider;
    StateCell<Ring<Log>> logsProvider;
    StateCell<Ring<Traffic>> trafficsProvider;
    StateCell<Traffic> totalTrafficProvider;
    StateCell<bool> realTunEnableProvider;
    StateCell<SystemUiOverlayStyle> systemUiOverlayStyleStateProvider;
    StateCell<CoreStatus> coreStatusProvider;

    // A new ring with the log appended, so the log screen is told.
    void addLog(const Log &log);
    void addRequest(const TrackerInfo &info);
    // The delay table with one value replaced; an equal value changes nothing.
    void setDelay(const QString &testUrl, const QString &proxyName, std::optional<qint64> delay);
};
