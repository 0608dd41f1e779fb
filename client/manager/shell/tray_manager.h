#pragma once

// Keeps the tray in line with the tray state while the application view
// exists: every change of the state rebuilds the tray (the first tray comes
// from the attach). A left click on the icon shows the window, a right click
// pops the menu up, a clicked item lets rendering resume for a while.

#include "models/state/tray_state.h"
#include "platform/services/tray_service.h"
#include "providers/cells/derived_cell.h"

#include <QObject>

class ShellController;
class StateContainer;
class SystemOperations;

class TrayManager final : public QObject, public TrayListener {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TrayManager)

public:
    struct Deps {
        StateContainer &container;
        TrayService &service;
        SystemOperations &system;
        ShellController &controller;
    };

    explicit TrayManager(Deps deps, QObject *parent = nullptr);
    ~TrayManager() override;

    void onTrayIconMouseDown() override;
    void onTrayIconRightMouseDown() override;
    void onTrayMenuItemClick(const TrayMenuItem &item) override;

private:
    Deps _deps;
    Watch<Derived<TrayState>> _trayState;
};
