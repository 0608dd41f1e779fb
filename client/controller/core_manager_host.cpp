/*
 * Wires the engine-event listener to the cells it reads and the hooks it calls. The watches and
 * the hooks are made before the manager that receives them, and as the manager is the last member
 * it is destroyed first.
 */
#include "controller/core_manager_host.h"

#include "controller/app_controller.h"
#include "controller/controller_core_hooks.h"
#include "core/core_manager.h"
#include "providers/state_container.h"

CoreManagerHost::CoreManagerHost(AppController &controller, std::function<bool()> isForeground,
                                 CoreEventManager &events) {
    StateContainer &c = controller.ref();
    _setupState = c.setup.currentSetupStateProvider.watch();
    _updateParams = c.services.updateParamsProvider.watch();
    _hooks = std::make_unique<ControllerCoreHooks>(controller, std::move(isForeground));
    _manager = std::make_unique<CoreManager>(
        controller.core(), CoreManagerCells{c.app, c.config.appSettingProvider, _setupState->cell, _updateParams->cell},
        *_hooks, events);
}

// Defined here because the unique pointers need the complete hook and manager types to delete
// them.
CoreManagerHost::~CoreManagerHost() = default;
