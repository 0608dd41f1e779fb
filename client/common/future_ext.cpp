/*
 * Turns a Clock timer into an awaitable wait, with the timer's lambda and the coroutine sharing
 * one completion through Completer copies.
 */
#include "common/future_ext.h"

#include "common/caught.h"

QCoro::Task<> sleepFor(std::chrono::milliseconds duration) {
    Completer<bool> fired;
    auto timer = Clock::instance().createTimer([fired]() mutable { fired.complete(true); });
    timer->start(duration, false);
    co_await fired;
}

void FutureExt::detail::logFailedBatchJob() { logCaught(QStringLiteral("batch job failed")); }
