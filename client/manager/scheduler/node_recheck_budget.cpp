/*
 * Lets a caller's probe start at most once per window and discards an answer that comes too late.
 * The task gets a predicate to poll while it works, and the same predicate judges its result, so
 * an invalidate() during the await turns the answer into none.
 */
#include "manager/scheduler/node_recheck_budget.h"

#include "common/caught.h"
#include "common/clock.h"

using namespace Qt::StringLiterals;

NodeRecheckBudget::NodeRecheckBudget() : _started(Clock::instance().monotonic()) {}

qint64 NodeRecheckBudget::now() const { return (Clock::instance().monotonic() - _started).count(); }

QCoro::Task<std::optional<bool>>
NodeRecheckBudget::run(std::function<bool()> allowed,
                       std::function<QCoro::Task<std::optional<bool>>(std::function<bool()> isCurrent)> task) {
    const qint64 start = now();
    if (_running || !allowed()) co_return std::nullopt;
    if (_lastRunStart && start - *_lastRunStart < kWindow.count()) co_return std::nullopt;
    _running = true;
    // Set before the task starts, so a run that throws uses up its window too: after a start at 10
    // 000 ms the next is possible from 310 000 ms.
    _lastRunStart = start;
    const qint64 epoch = _epoch;
    const auto current = [this, epoch, allowed, start] {
        return _epoch == epoch && allowed() && now() - start < kRunBudget.count();
    };
    std::optional<bool> result;
    try {
        QCoro::Task<std::optional<bool>> probing = task(current);
        result = co_await std::move(probing);
    } catch (...) {
        logCaught(u"[smart-switch] node recheck"_s);
        _running = false;  // the next window may try again
        co_return std::nullopt;
    }
    _running = false;
    if (!current()) co_return std::nullopt;
    co_return result;
}
