#pragma once

// The run-time state cells, each starting from the field of the start-up
// AppState of the same meaning, and the flags of the start-up flow and of
// running operations. Lists, maps and rings are held by identity: a change
// sets a changed copy (a ring: a new ring object). All of them live as long as
// the container that holds them.

#include "common/json.h"
#include "models/core/delay.h"
#include "models/core/external_provider.h"
#include "models/state/app_state.h"
#include "providers/cells/state_cell.h"

#include <optional>

class AppCells {
public:
    // The start values of a light system on an unknown operating system.
    AppCells();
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

    // Not mirrored in AppState.
    StateCell<std::optional<QString>> authTokenProvider;  // "bm-gqnrkjh" while signed in
    StateCell<std::optional<Json>> userInfoProvider;      // a JSON object
    StateCell<bool> startTransactionProvider{false};
    StateCell<bool> bootstrapFetchingProvider{false};
    StateCell<bool> bootstrapFailedProvider{false};
    StateCell<bool> guestProvisioningProvider{false};
    StateCell<std::optional<bool>> guestProvisionOutcomeProvider;

    // A new ring with the log appended, so the log screen is told.
    void addLog(const Log &log);
    // The application's own lines: appended to the current ring in place,
    // telling nobody.
    void appendLogInPlace(const Log &log);
    void addRequest(const TrackerInfo &info);
    // The delay table with one value replaced; an equal value changes nothing.
    void setDelay(const QString &testUrl, const QString &proxyName, std::optional<qint64> delay);
    void setDelay(const Delay &delay) { setDelay(delay.url, delay.name, delay.value); }
    // Replaces the provider of that name; nothing for none or an unknown name.
    void setProvider(const std::optional<ExternalProvider> &provider);
    // A new, empty traffic ring of the same size.
    void clearTraffics();
    // Counts the public-address check up; returns the value before.
    qint64 addCheckIpNum();
    // After a full set-up: no delays, and empty log and request rings of at
    // most 500 entries, half the start-up size.
    void resetForFullSetup();

    static constexpr qsizetype kFullSetupRingSize = 500;
};
