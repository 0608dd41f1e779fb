#include "common/antiblock/wait_latch.h"

#include "common/clock.h"

#include <qcoro/qcorosignal.h>

void GwLatch::fire(int outcome) {
    if (_fired) return;
    _fired = true;
    _outcome = outcome;
    Q_EMIT fired();
}

QCoro::Task<int> waitLatch(GwLatch *latch, std::chrono::milliseconds limit) {
    if (latch->isFired()) co_return latch->outcome();
    auto timer = Clock::instance().createTimer([latch] { latch->fire(GwLatch::kTimedOut); });
    timer->start(limit, false);
    co_await qCoro(latch, &GwLatch::fired);
    co_return latch->outcome();
}
