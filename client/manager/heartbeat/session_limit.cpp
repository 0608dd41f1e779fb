/*
 * Measures one connection on a stopwatch and switches the proxy off when the server's limit for it
 * is used up. A parsed policy is kept behind a shared pointer and scheduled: either enforcement
 * starts at once or a timer is armed, and both lead to the same coroutine, which checks the
 * conditions again before it acts. The pointer also identifies the policy, so enforcement that
 * begins with a replaced one does nothing. Separately, a baseline of proxied bytes decides when
 * the daily traffic mark is made.
 */
#include "manager/heartbeat/session_limit.h"

#include "common/caught.h"
#include "common/clock.h"
#include "common/common_print.h"
#include "common/detached_task.h"
#include "common/future_ext.h"
#include "controller/app_controller.h"
#include "core/core_controller.h"
#include "providers/state_container.h"
#include "state/global_state.h"

using namespace Qt::StringLiterals;
using std::chrono::milliseconds;

SessionLimit::SessionLimit(Deps deps) : _deps(std::move(deps)) {}
SessionLimit::~SessionLimit() = default;

void SessionLimit::beginConnectionSession() {
    // A repeated call must leave the running stopwatch alone, or the time already counted towards
    // the limit would be lost.
    if (_stopwatchStart) return;
    const auto &recorded = _deps.controller->global().startTime;
    _startedAt = recorded ? *recorded : Clock::instance().now();
    _stopwatchStart = Clock::instance().monotonic();
}

void SessionLimit::endConnectionSession() {
    _timer.reset();
    // Without the held policy, an enforcement still waiting for its switch fails the final pointer
    // comparison and arms no retry.
    _policy.reset();
    _stopwatchStart.reset();
    _startedAt.reset();
}

std::optional<milliseconds> SessionLimit::elapsed() const {
    if (!_stopwatchStart) return std::nullopt;
    return Clock::instance().monotonic() - *_stopwatchStart;
}

bool SessionLimit::timerArmed() const { return _timer && _timer->isActive(); }

void SessionLimit::ingestSessionPolicy(const Json &data) {
    const auto parsed = ConnectionSessionPolicy::tryParse(data);
    // A reply without a valid policy leaves the earlier one and its timer in force.
    if (!parsed) return;
    _policy = std::make_shared<const ConnectionSessionPolicy>(*parsed);
    scheduleSessionLimit();
}

void SessionLimit::scheduleSessionLimit() {
    // The old timer goes first, so each early return below leaves nothing armed.
    _timer.reset();
    if (!_policy || !_policy->enforced() || _policy->maxSeconds <= 0 || !_deps.controller->isStart() ||
        !_stopwatchStart)
        return;
    // With a limit of 3,600 s and 3,000 s elapsed, the timer is armed for 600,000 ms; from 3,600 s
    // on the rest is zero and enforcement starts at once.
    const auto remaining = _policy->remainingForElapsed(*elapsed());
    if (!remaining || remaining->count() == 0) {
        startEnforcing(_policy);
        return;
    }
    arm(*remaining, _policy);
}

void SessionLimit::arm(milliseconds after, std::shared_ptr<const ConnectionSessionPolicy> policy) {
    const Lifetime::Token life = _lifetime.token();
    _timer = Clock::instance().createTimer([this, life, policy] {
        if (life.ended()) return;
        startEnforcing(policy);
    });
    _timer->start(after, false);
}

void SessionLimit::startEnforcing(std::shared_ptr<const ConnectionSessionPolicy> policy) {
    runDetached(enforceSessionLimit(std::move(policy)));
}

QCoro::Task<> SessionLimit::enforceSessionLimit(std::shared_ptr<const ConnectionSessionPolicy> policy) {
    // Set while a stop is awaited, so a second call cannot start another switch alongside it.
    if (_enforcing) co_return;
    if (!policy || policy != _policy || !policy->enforced() || !_deps.controller->isStart()) co_return;
    if (!_stopwatchStart) {
        scheduleSessionLimit();
        co_return;
    }
    // Read before the switch, because ending the session during the wait clears the stopwatch and
    // the event below still needs the value.
    const milliseconds spent = *elapsed();
    if (const auto left = policy->remainingForElapsed(spent); left && left->count() > 0) {
        scheduleSessionLimit();  // the timer fired early
        co_return;
    }
    const Lifetime::Token life = _lifetime.token();
    _enforcing = true;
    bool confirmed = false;
    try {
        co_await _deps.updateStatus(false);
        // The object may be gone after the wait, so this comes before any member is read.
        if (life.ended()) co_return;
        // Completion of the switch alone is no proof that the proxy is off, so its state is asked
        // again.
        confirmed = !_deps.controller->isStart();
        CommonPrint::instance().log(u"[session-limit] free session expired; stop confirmed="_s +
                                        (confirmed ? u"true"_s : u"false"_s),
                                    confirmed ? LogLevel::info : LogLevel::error);
        if (confirmed) {
            Json event = Json::object();
            event["e"] = "session_limit_disconnect";
            event["limit_s"] = policy->maxSeconds;
            event["elapsed_s"] = std::chrono::duration_cast<std::chrono::seconds>(spent).count();
            _deps.controller->global().queueTelemetryEvent(std::move(event));
            auto send = _deps.sendHeartbeat;
            // The callback shares ownership of its own timer, which keeps it alive after this
            // coroutine ends; releasing it on firing breaks the cycle. It holds a copy of the send
            // function and not this object.
            auto later = std::make_shared<std::unique_ptr<ClockTimer>>();
            *later = Clock::instance().createTimer([send, later]() mutable {
                if (send) send();
                later.reset();
            });
            (*later)->start(milliseconds(1'000), false);
        }
    } catch (...) {
        // A switch that failed left the proxy on: retried like one that did not take.
        logCaught(u"[session-limit] stop failed"_s, LogLevel::error);
    }
    if (life.ended()) co_return;
    _enforcing = false;
    const bool mounted = !_deps.mounted || _deps.mounted();
    // A failed switch arrives here too, with confirmed still false. The retry passes through all
    // the checks above again.
    if (!confirmed && mounted && policy == _policy) arm(milliseconds(30'000), policy);
}

QCoro::Task<> SessionLimit::markNodeUsedIfProxyTraffic(std::optional<Traffic> proxied) {
    const Lifetime::Token life = _lifetime.token();
    try {
        if (_deps.trafficMarkedToday && _deps.trafficMarkedToday()) co_return;
        if (!proxied) proxied = co_await readProxiedTraffic();
        if (life.ended()) co_return;
        const qint64 total = proxied->up.toInt() + proxied->down.toInt();
        // The first reading, or a total that fell, only sets the baseline: after 5,000, a reading
        // of 1,200 marks nothing, and a later 1,500 counts as new traffic.
        if (_proxiedBaseline < 0 || _proxiedBaseline > total) {
            _proxiedBaseline = total;
            co_return;
        }
        if (total == _proxiedBaseline) co_return;
        // Moved before the wait, so a mark that fails is not repeated until more bytes have
        // flowed.
        _proxiedBaseline = total;
        if (_deps.trackTrafficDaily) co_await _deps.trackTrafficDaily();
    } catch (...) {
        // An engine read that failed (or a refused mark) only skips this check.
        logCaught(u"[session-limit] traffic mark"_s, LogLevel::info);
    }
}

QCoro::Task<Traffic> SessionLimit::readProxiedTraffic() {
    if (_deps.readProxiedTraffic) co_return co_await _deps.readProxiedTraffic();
    co_return co_await _deps.controller->core().getTotalTraffic(true);
}

NodeTransport SessionLimit::transportOfNode(const QString &node) const {
    try {
        const auto groups = _deps.controller->ref().app.groupsProvider.value();
        if (!groups) return NodeTransport::unknown;
        // The first member with this name decides, even if its type maps to unknown.
        for (const Group &group : *groups)
            for (const Proxy &member : group.all)
                if (member.name == node) return transportOfProxyType(member.type);
    } catch (...) {
        logCaught(u"[session-limit] transport of node"_s, LogLevel::info);
    }
    return NodeTransport::unknown;
}
