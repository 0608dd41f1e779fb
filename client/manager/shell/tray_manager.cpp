/*
 * Stays registered with the tray service from construction to destruction and turns each tray
 * event into a single call on the window operations, the service or the controller. Changes of the
 * tray state come in separately, through the watched cell.
 */
#include "manager/shell/tray_manager.h"

#include "common/desktop/system_operations.h"
#include "controller/shell_controller.h"
#include "providers/state_container.h"

TrayManager::TrayManager(Deps deps, QObject *parent) : QObject(parent), _deps(std::move(deps)) {
    _deps.service.addListener(this);
    _trayState = _deps.container.services.trayStateProvider.watch();
    _trayState->cell.listen(this, [this](const TrayState &prev, const TrayState &next) {
        if (prev != next) _deps.system.updateTray();
    });
}

TrayManager::~TrayManager() { _deps.service.removeListener(this); }

void TrayManager::onTrayIconMouseDown() { _deps.system.showWindow(); }

void TrayManager::onTrayIconRightMouseDown() { _deps.service.popUpContextMenu(); }

void TrayManager::onTrayMenuItemClick(const TrayMenuItem &item) {
    // Which item was clicked makes no difference here.
    Q_UNUSED(item)
    _deps.controller.renderActive();
}

#include "moc_tray_manager.cpp"
