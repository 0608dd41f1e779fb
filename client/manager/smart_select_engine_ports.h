#pragma once

// The smart selection engine's probes through the proxy engine: download
// probes and delay tests of CoreController.

#include "manager/smart_select.h"

class CoreController;

// `downloadTargets` are the three download targets of the connection data
// probe, in order; `reachTarget` the independent 204 target. The controller
// must outlive the engine.
[[nodiscard]] SmartSelectPorts smartSelectPortsFor(CoreController &core, QStringList downloadTargets,
                                                   QString reachTarget);
