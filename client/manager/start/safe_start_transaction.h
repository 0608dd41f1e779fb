#pragma once

// One start of the proxy as an ordered transaction: engine link, profile,
// configuration, groups, global selection, listeners, mixed port, start
// bookkeeping. Between the stages it asks whether it has been superseded,
// every stage is reported, and it ends in exactly one outcome. It holds no
// state beyond the run: every side effect is a step of StartSteps.
//
// Listeners it started are stopped again when the mixed port does not come
// up or the start turns out stale after it, so the system proxy is never
// pointed at a port that does not accept connections.

#include "enum/enums.h"
#include "manager/start/profile_apply.h"
#include "manager/start/start_gate.h"
#include "manager/start/start_outcome.h"

#include <QCoroTask>

// The steps a start is made of, in the order the transaction takes them.
class StartSteps {
public:
    virtual ~StartSteps() = default;

    // Every stage's report, and the outcome's.
    virtual void onStage(const StartStageEvent &event) = 0;
    [[nodiscard]] virtual bool isExiting() = 0;
    [[nodiscard]] virtual bool isRunning() = 0;
    virtual QCoro::Task<bool> ensureCoreConnected() = 0;
    // Asked at most four times: after the engine, the profile check, the
    // global sync and the mixed port.
    [[nodiscard]] virtual bool isStale() = 0;
    virtual QCoro::Task<bool> isProfileReady() = 0;
    virtual QCoro::Task<ProfileApplyResult> applyCurrentProfile() = 0;
    [[nodiscard]] virtual Mode currentMode() = 0;
    virtual QCoro::Task<> startListeners() = 0;
    [[nodiscard]] virtual bool systemProxyEnabled() = 0;
    // False when the mixed port did not come up (or the wait was cut short).
    virtual QCoro::Task<bool> waitMixedPort() = 0;
    virtual QCoro::Task<> rollbackListeners() = 0;
    // The start's bookkeeping once everything is up.
    virtual QCoro::Task<> handleStart() = 0;
};

// An error of isExiting or isRunning reaches the caller; any later error ends
// the run with failedUnexpected (its text in the done report) and undoes
// nothing. The steps must outlive the run.
QCoro::Task<StartOutcome> runSafeStartTransaction(StartTrigger trigger, StartSteps &steps);
