#include "common/antiblock/wait_latch.h"

#include "common/clock.h"

#include <QTimer>

#include <qcoro/qcorosignal.h>

void GwLatch::fire(int outcome) {
    if (_fired) return;
    _fired = true;
    _outcome = outcome;
    // The waiter resumes from the event loop, never inside the emission that
    // fired the latch: it may destroy the socket or reply that is emitting.
    QTimer::singleShot(0, this, [this] { Q_EMIT fired(); });
}

QCoro::Task<int> waitLatch(GwLatch *latch, std::chrono::milliseconds limit) {
    if (latch->isFired()) co_return latch->outcome();
    auto timer = Clock::instance().createTimer([latch] { latch->fire(GwLatch::kTimedOut); });
    timer->start(limit, false);
    auto fired = qCoro(latch, &GwLatch::fired);
    co_await fired;
    co_return latch->outcome();
}
