#pragma once

// One start of the proxy as an ordered transaction: engine link, profile,
// configuration, groups, global selection, listeners, mixed port, start
// bookkeeping. Between the stages it asks whether it has been superseded,
// every stage is reported, and it ends in exactly one outcome. It holds no
// state beyond the run: every side effect is a step the caller supplies.
//
// Listeners it started are stopped again when the mixed port does not come
// up or the start turns out stale after it, so the system proxy is never
// pointed at a port that does not accept connections.

#include "enum/enums.h"
#include "manager/start/profile_apply.h"
#include "manager/start/start_gate.h"
#include "manager/start/start_outcome.h"

#include <QCoroTask>

#include <functional>

struct SafeStartTransaction {
    StartTrigger trigger = StartTrigger::manual;
    std::function<void(const StartStageEvent &)> onStage;
    std::function<bool()> isExiting;
    std::function<bool()> isRunning;
    std::function<QCoro::Task<bool>()> ensureCoreConnected;
    // Asked at most four times: after the engine, the profile check, the
    // global sync and the mixed port.
    std::function<bool()> isStale;
    std::function<QCoro::Task<bool>()> isProfileReady;
    std::function<QCoro::Task<ProfileApplyResult>()> applyCurrentProfile;
    std::function<Mode()> currentMode;
    std::function<QCoro::Task<>()> startListeners;
    std::function<bool()> systemProxyEnabled;
    std::function<QCoro::Task<bool>()> waitMixedPort;
    std::function<QCoro::Task<>()> rollbackListeners;
    std::function<QCoro::Task<>()> handleStart;
};

// An error of isExiting or isRunning reaches the caller; any later error ends
// the run with failedUnexpected (its text in the done report) and undoes
// nothing.
QCoro::Task<StartOutcome> runSafeStartTransaction(SafeStartTransaction steps);
