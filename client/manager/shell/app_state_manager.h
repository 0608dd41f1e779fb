#pragma once

// Turns the application's lifecycle, the desktop's brightness and a few state
// changes into work while the application view exists: a public-address
// check when its trigger changes (and the dashboard shows the card), a
// debounced refresh of the groups when the proxies page needs it, rendering
// resumed and a check tried when the application comes back to the front.
// (The settings are saved by the state container itself after each change.)

#include "common/lifetime.h"
#include "providers/cells/derived_cell.h"
#include "providers/derived/service_state_cells.h"

#include <QObject>

class NetworkDetection;
class ShellController;
class StateContainer;
class SystemOperations;
class WindowService;

class AppStateManager final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppStateManager)

public:
    struct Deps {
        StateContainer &container;
        ShellController &controller;
        NetworkDetection &networkDetection;
        SystemOperations &system;
        WindowService &window;
    };

    explicit AppStateManager(Deps deps, QObject *parent = nullptr);
    ~AppStateManager() override;

    void onApplicationStateChanged(Qt::ApplicationState state);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Deps _deps;
    Watch<Derived<ServiceStateCells::CheckIp>> _checkIp;
    Watch<Derived<ServiceStateCells::NeedUpdateGroups>> _needUpdateGroups;
    Lifetime _lifetime;
};
