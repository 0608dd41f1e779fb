/*
 * Passes each request of the engine-event listener on to the controller's operations. Config and
 * group updates run detached, so the listener does not wait for them, while the group refresh with
 * global sync can be awaited. A lost engine goes to the recovery member, which remembers its last
 * restart between losses.
 */
#include "controller/controller_core_hooks.h"

#include "common/detached_task.h"
#include "controller/app_controller.h"
#include "controller/proxies_controller_ext.h"
#include "controller/setup_controller_ext.h"
#include "state/global_state.h"

ControllerCoreHooks::ControllerCoreHooks(AppController &controller, std::function<bool()> isForeground)
    : _c(controller), _isForeground(std::move(isForeground)), _loss(controller) {}

void ControllerCoreHooks::showNotifier(const QString &text) { _c.global().showNotifier(text); }

// Without a callback the application counts as in front.
bool ControllerCoreHooks::isForeground() const { return !_isForeground || _isForeground(); }

void ControllerCoreHooks::fullSetup() { SetupControllerExt::fullSetup(_c); }

void ControllerCoreHooks::updateConfig() { runDetached(SetupControllerExt::updateConfig(_c)); }

void ControllerCoreHooks::updateGroups() { runDetached(ProxiesControllerExt::updateGroups(_c)); }

// The sync result is dropped; only an exception tells the caller of a failure.
QCoro::Task<Result<void>> ControllerCoreHooks::refreshGroupsAndSyncGlobal() {
    QCoro::Task<GlobalSyncResult> refreshing = ProxiesControllerExt::refreshGroupsAndSyncGlobal(_c);
    co_await std::move(refreshing);
    co_return Result<void>::success();
}

void ControllerCoreHooks::engineLost(const QString &reason) { _loss.onEngineLost(reason); }
