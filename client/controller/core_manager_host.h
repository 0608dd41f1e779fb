#pragma once

// The engine-event listener of a running application: the controller's
// answers to its hooks, and watches on the cells it reads, held for as long
// as the listener lives. Without it an engine that dies is never noticed.

#include "core/core_event_manager.h"
#include "models/core/params.h"
#include "providers/cells/derived_cell.h"
#include "providers/cells/keyed_cells.h"

#include <functional>
#include <memory>

class AppController;
class ControllerCoreHooks;
class CoreManager;
class CurrentSetupState;

class CoreManagerHost {
public:
    // `isForeground`: whether the application is in front (the engine's own
    // crash reason is shown only then).
    CoreManagerHost(AppController &controller, std::function<bool()> isForeground,
                    CoreEventManager &events = CoreEventManager::instance());
    ~CoreManagerHost();
    CoreManagerHost(const CoreManagerHost &) = delete;
    CoreManagerHost &operator=(const CoreManagerHost &) = delete;

    [[nodiscard]] CoreManager &manager() const { return *_manager; }

private:
    Watch<CurrentSetupState> _setupState;
    Watch<Derived<UpdateParams>> _updateParams;
    std::unique_ptr<ControllerCoreHooks> _hooks;
    std::unique_ptr<CoreManager> _manager;
};
