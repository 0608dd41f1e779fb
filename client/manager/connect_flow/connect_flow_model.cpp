/*
 * Keeps the record of a connect attempt and publishes a whole new state for each change. An
 * attempt spans the rounds from the first begin to markIdle; each begin raises the token, and
 * setStep and finish drop calls with an older one. The phase is not set by callers but derived
 * from the step list after each step change. The attached manager is told about timings, while
 * other listeners use stateChanged.
 */
#include "manager/connect_flow/connect_flow_model.h"

#include <algorithm>

using namespace std::chrono;

// The list also decides what counts towards the phase: setStep changes no step for an id that is
// not in it.
QList<ConnectStepId> connectStepsFor(bool enhanced) {
    using S = ConnectStepId;
    if (enhanced) return {S::core, S::adapterAuth, S::adapterUp, S::nodeReach, S::dataFlow};
    return {S::core, S::proxyApply, S::nodeReach, S::dataFlow};
}

// One fail outweighs everything else. Without a fail, {ok, ok, ok, running} is checking, but
// failed once done is true, because a finished round must not leave a step open. {ok, ok, ok,
// warn} is degraded. An empty list is never settled.
ConnectFlowPhase connectPhaseOf(const QList<ConnectStepState> &steps, bool done) {
    const auto is = [](ConnectStepStatus want) {
        return [want](const ConnectStepState &s) { return s.status == want; };
    };
    if (std::any_of(steps.cbegin(), steps.cend(), is(ConnectStepStatus::fail))) return ConnectFlowPhase::failed;
    const bool settled = !steps.isEmpty() && std::all_of(steps.cbegin(), steps.cend(), [](const ConnectStepState &s) {
        return s.status == ConnectStepStatus::ok || s.status == ConnectStepStatus::warn;
    });
    if (settled)
        return std::any_of(steps.cbegin(), steps.cend(), is(ConnectStepStatus::warn)) ? ConnectFlowPhase::degraded
                                                                                      : ConnectFlowPhase::connected;
    return done ? ConnectFlowPhase::failed : ConnectFlowPhase::checking;
}

QString connectRepairText(ConnectRepair repair) { return pelko::enumText(repair); }

ConnectFlow::ConnectFlow(Clock &clock, QObject *parent) : QObject(parent), _clock(clock) {}

qint64 ConnectFlow::attemptElapsedMs() const {
    // -1 means no attempt is open, as opposed to 0 for one that has just begun.
    if (!_attemptStarted) return -1;
    return (_clock.monotonic() - *_attemptStarted).count();
}

int ConnectFlow::begin(const ConnectRoundOptions &options) {
    ++_token;
    _stepStarted.clear();
    const auto now = _clock.monotonic();
    _roundStarted = now;
    // Later rounds of the same attempt keep its start time and its userInitiated value; only the
    // round clock restarts.
    if (!_attemptStarted) {
        _attemptStarted = now;
        _userInitiated = options.userInitiated;
    }
    ++_round;
    ConnectFlowState next;
    next.enhanced = options.enhanced;
    for (ConnectStepId id : connectStepsFor(options.enhanced)) {
        ConnectStepState step;
        step.id = id;
        next.steps.append(step);
    }
    next.phase = ConnectFlowPhase::checking;
    next.autoRepaired = options.autoRepaired;
    next.switching = options.switching;
    publish(std::move(next));
    if (manager) manager->onFlowBegin();
    return _token;
}

// Must run before the new status is stored, because it compares against the old one to skip
// repeats.
void ConnectFlow::timeStep(ConnectStepId id, ConnectStepStatus status, std::optional<ConnectFailReason> reason) {
    if (!manager) return;
    const int key = pelko::enumIndex(id);
    if (status == ConnectStepStatus::running) {
        // Going running a second time restarts the step's clock.
        _stepStarted.insert(key, _clock.monotonic());
        return;
    }
    const auto previous = std::find_if(_state.steps.cbegin(), _state.steps.cend(),
                                       [id](const ConnectStepState &s) { return s.id == id; });
    if (status == ConnectStepStatus::pending) return;
    if (previous != _state.steps.cend() && previous->status == status) return;
    // A step that never went running is timed from the round's start. Running at 1000 ms and ok at
    // 1250 ms gives 250.
    std::optional<milliseconds> started = _roundStarted;
    if (const auto it = _stepStarted.constFind(key); it != _stepStarted.cend()) {
        started = *it;
        _stepStarted.erase(it);
    }
    const qint64 elapsed = started ? (_clock.monotonic() - *started).count() : -1;
    manager->onStep(id, status, elapsed, reason);
}

// Detail, reason and repair are overwritten together, so extras left out of a call clear what an
// earlier call had set.
void ConnectFlow::setStep(int token, ConnectStepId id, ConnectStepStatus status, const ConnectStepExtras &extras) {
    if (token != _token) return;
    timeStep(id, status, extras.reason);
    ConnectFlowState next = _state;
    for (ConnectStepState &step : next.steps) {
        if (step.id != id) continue;
        step.status = status;
        step.detail = extras.detail;
        step.reason = extras.reason;
        step.repair = extras.repair;
        break;
    }
    // Computed with done false, so a failing step shows as failed at once, without waiting for
    // finish.
    next.phase = connectPhaseOf(next.steps, false);
    publish(std::move(next));
}

// The attempt and its clock stay open afterwards, so a following round counts towards the same
// attempt.
void ConnectFlow::finish(int token) {
    if (token != _token) return;
    ConnectFlowState next = _state;
    next.phase = connectPhaseOf(next.steps, true);
    publish(std::move(next));
    if (manager) manager->onFlowFinish(_state.phase, attemptElapsedMs());
}

void ConnectFlow::markIdle() {
    // Read before the resets below, since onFlowIdle reports them at the end.
    const qint64 elapsed = attemptElapsedMs();
    const int rounds = _round;
    // Makes checks still under way stale without opening a new round.
    ++_token;
    _stepStarted.clear();
    _attemptStarted.reset();
    _roundStarted.reset();
    _round = 0;
    clickCaptured = false;
    publish(ConnectFlowState{});
    if (manager) manager->onFlowIdle(elapsed, rounds);
}

void ConnectFlow::publish(ConnectFlowState next) {
    // Every new record notifies, equal or not: listeners count rounds by it.
    _state = std::move(next);
    Q_EMIT stateChanged();
}

ConnectFlow &connectFlow() {
    static ConnectFlow flow;
    return flow;
}
