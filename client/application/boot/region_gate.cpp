/*
 * One region check serves all callers that ask while it runs, and its decision becomes gate state,
 * a `changed` signal and, for a refusal, an armed retry timer. The check is a detached coroutine
 * that holds the shared `Check` and the access role but not the gate, so the gate may go first.
 * When the timer fires it only emits `retryDue`; starting the next check is left to the listener.
 */
#include "application/boot/region_gate.h"

#include "application/boot/boot_timer.h"
#include "controller/boot_account.h"
#include "common/caught.h"
#include "common/clock.h"
#include "common/completer.h"
#include "common/detached_task.h"

#include <algorithm>

using namespace Qt::StringLiterals;

struct RegionGate::Check {
    Completer<RegionAccessDecision> decision;
};

RegionGate::RegionGate(BootAccess &access, std::function<bool()> isStarted, const bool &viewUp, QObject *parent)
    : QObject(parent), _access(access), _isStarted(std::move(isStarted)), _viewUp(viewUp) {}

RegionGate::~RegionGate() = default;

void RegionGate::stop() {
    if (_retryTimer) _retryTimer->stop();
}

void RegionGate::scheduleRetry(const RegionAccessDecision &decision) {
    // A negative recheck time is raised to 0: -5 gives a delay of 0 s, 60 gives 60 s.
    armBootTimer(_retryTimer, std::chrono::seconds(std::max<qint64>(decision.recheckAfterS, 0)), _lifetime.token(),
                 [this] { Q_EMIT retryDue(); });
}

void RegionGate::onUnavailable(const RegionAccessDecision &decision) {
    if (!_viewUp || _isStarted()) return;
    stop();
    _decision = decision;
    Q_EMIT changed();
    scheduleRetry(decision);
}

QCoro::Task<bool> RegionGate::allowed() {
    const Lifetime::Token alive = _lifetime.token();
    std::shared_ptr<Check> check = _check;
    if (!check) {
        check = std::make_shared<Check>();
        // Stored before the signal, so that listeners of `changed` already see `checking()` as
        // true.
        _check = check;
        if (_viewUp) Q_EMIT changed();
        runDetached(runCheck(check, _access));
    }
    const RegionAccessDecision decision = co_await check->decision;
    if (alive.ended()) co_return !decision.denied();
    // Several waiters can resume from one check. The comparison keeps a late one from clearing a
    // newer check begun in the meantime.
    if (_check == check) _check.reset();
    if (!_viewUp) co_return !decision.denied();
    stop();
    _decision = decision;
    Q_EMIT changed();
    if (decision.denied()) {
        scheduleRetry(decision);
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> RegionGate::retry() {
    if (_check || _isStarted()) co_return false;
    _access.rotateRegionNetworkEpoch();
    QCoro::Task<bool> checking = allowed();
    co_return co_await std::move(checking);
}

QCoro::Task<> RegionGate::runCheck(std::shared_ptr<Check> target, BootAccess &access) {
    RegionAccessDecision decision;
    decision.verdict = u"unknown"_s;
    try {
        decision = co_await access.checkRegionAccess();
    } catch (...) {
        logCaught(u"region check"_s, LogLevel::info);
        decision = RegionAccessDecision{};
        decision.verdict = u"unknown"_s;
    }
    // Reached after success and failure alike; otherwise the waiters in `allowed()` would stay
    // suspended.
    target->decision.complete(decision);
}
