#pragma once

// How node scheduling reaches the proxy engine through the engine controller:
// the smart selection engine's download probes and delay tests, and the
// installer's "schedulerPolicy" requests.

#include "manager/scheduler/scheduler_installer.h"
#include "manager/scheduler/smart_select.h"

class CoreController;

// `downloadTargets` are the three download targets of the connection data
// probe, in order; `reachTarget` the independent 204 target. The controller
// must outlive the engine.
[[nodiscard]] SmartSelectPorts smartSelectPortsFor(CoreController &core, QStringList downloadTargets,
                                                   QString reachTarget);

// A failed request (the link is down, or no answer within the request's 3 s)
// is raised; a reply that is no JSON object comes back as none.
[[nodiscard]] SchedulerCoreInstaller::EngineCall schedulerEngineCallFor(CoreController &core);
