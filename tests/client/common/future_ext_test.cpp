/*
 * Tests the coroutine helpers for retries, time limits, batches and completers without real
 * waiting. Small tasks that finish, fail or stay open stand in for the work, and advancing the
 * fake clock resumes whatever sleeps on it. After each advance a test can therefore tell exactly
 * whether the outer task is ready, and taking its result either gives the value or rethrows the
 * stored exception. Counters captured by reference record attempts, settlements and how many jobs
 * overlap.
 */
#include "common/completer.h"
#include "common/future_ext.h"
#include "common/utils.h"
#include "support/fake_clock.h"
#include "support/task_await.h"

#include <gtest/gtest.h>

#include <QCoroTask>

using namespace std::chrono_literals;
using pelko::testing::FakeClock;

namespace {

// A job that finishes when the test completes its completer.
QCoro::Task<int> pending(Completer<int> c) { co_return co_await c; }

QCoro::Task<int> valueAfter(std::chrono::milliseconds d, int v) {
    co_await sleepFor(d);
    co_return v;
}

// The co_await makes this a coroutine, so the exception is kept in the task and appears only when
// the result is taken.
QCoro::Task<int> failAfter(std::chrono::milliseconds d) {
    co_await sleepFor(d);
    throw std::runtime_error("job failed");
}

// The outcome of a finished task, its exception rethrown.
template <class T>
T take(QCoro::Task<T> &task) {
    EXPECT_TRUE(task.isReady());
    return takeFinished(task);
}

}  // namespace

TEST(Retry, RetriesUntilAcceptedWaitingBetweenAttempts) {
    FakeClock clock;
    std::vector<std::chrono::milliseconds> startedAt;
    int n = 0;
    auto task = retry<int>(
        [&]() -> QCoro::Task<int> {
            startedAt.push_back(clock.monotonic());
            co_return ++n;
        },
        [](const int &v) { return v < 3; }, 5, 500ms);
    clock.advance(10s);
    EXPECT_EQ(take(task), 3);
    // The predicate says whether to try again: the values 1 and 2 ask for another attempt and 3
    // ends it, so the third start at 1000 ms is the last although five were allowed.
    EXPECT_EQ(startedAt, (std::vector<std::chrono::milliseconds>{0ms, 500ms, 1000ms}));
}

TEST(Retry, GivesUpAfterMaxAttemptsWithTheLastValueAndNoTrailingWait) {
    FakeClock clock;
    int attempts = 0;
    // The predicate turns every value down, yet running out of attempts is no error: the last
    // value, 3, is handed back.
    auto task = retry<int>([&]() -> QCoro::Task<int> { co_return ++attempts; }, [](const int &) { return true; });
    clock.advance(399ms);  // 3 attempts, 200 ms apart: the last starts at 400 ms
    EXPECT_FALSE(task.isReady());
    clock.advance(1ms);
    // The task is ready at 400 ms, the moment the third attempt ends. A pause after that attempt
    // would keep it open until 600 ms.
    EXPECT_EQ(take(task), 3);
    EXPECT_EQ(attempts, 3);
}

TEST(Retry, AnExceptionEndsTheRetry) {
    FakeClock clock;
    int attempts = 0;
    auto task = retry<int>(
        [&]() -> QCoro::Task<int> {
            ++attempts;
            throw std::runtime_error("no");
            // Never reached, but the keyword turns the lambda into a coroutine. Without it the
            // exception would leave the call directly instead of being stored in a task.
            co_return 0;
        },
        [](const int &) { return true; });
    clock.advance(1s);
    EXPECT_THROW(take(task), std::runtime_error);
    EXPECT_EQ(attempts, 1);
}

TEST(WithTimeout, ANeverEndingSourceYieldsTheFallbackAfter180Seconds) {
    FakeClock clock;
    Completer<int> never;
    int settled = 0;
    // Passing no duration selects the default limit of 180 s, which the two advances below meet to
    // the millisecond: 179,999 + 1.
    auto task = FutureExt::withTimeout<int>(
        pending(never), std::nullopt, [] { return -1; }, [&] { ++settled; });
    clock.advance(179'999ms);
    EXPECT_FALSE(task.isReady());
    clock.advance(1ms);
    EXPECT_EQ(take(task), -1);
    EXPECT_EQ(settled, 1);
    // The late result changes nothing and settles nothing again.
    never.complete(42);
    EXPECT_EQ(settled, 1);
}

TEST(WithTimeout, ASourceInTimeWinsAndStopsTheTimer) {
    FakeClock clock;
    int settled = 0;
    bool fallbackCalled = false;
    auto task = FutureExt::withTimeout<int>(
        valueAfter(2s, 7), 5s,
        [&] {
            fallbackCalled = true;
            return -1;
        },
        [&] { ++settled; });
    clock.advance(2s);
    EXPECT_EQ(take(task), 7);
    // No timer may be left once the source has won, so the 5 s limit must be cancelled and not
    // merely ignored when it fires.
    EXPECT_EQ(clock.activeTimers(), 0);
    clock.advance(10s);
    EXPECT_FALSE(fallbackCalled);
    EXPECT_EQ(settled, 1);
}

TEST(WithTimeout, ErrorsOfTheSourceOrTheFallbackReachTheCaller) {
    FakeClock clock;
    int settled = 0;
    auto failing = FutureExt::withTimeout<int>(
        failAfter(1s), 5s, [] { return -1; }, [&] { ++settled; });
    // The limit strikes at 5 s, before the source ends at 10 s, so the error comes from the
    // fallback. Settling is still reported once for each of the two tasks, even though both fail.
    auto badFallback = FutureExt::withTimeout<int>(
        valueAfter(10s, 1), 5s, []() -> int { throw std::runtime_error("fallback"); }, [&] { ++settled; });
    clock.advance(10s);
    EXPECT_THROW(take(failing), std::runtime_error);
    EXPECT_THROW(take(badFallback), std::runtime_error);
    EXPECT_EQ(settled, 2);
}

TEST(WithTimeout, OnSettledRunsBeforeTheCallerResumes) {
    FakeClock clock;
    QStringList events;
    // The lambda outlives its suspended coroutine, which reads its captures.
    auto body = [&]() -> QCoro::Task<> {
        auto waiting = FutureExt::withTimeout<int>(
            valueAfter(1s, 1), 5s, [] { return 0; }, [&] { events << QStringLiteral("settled"); });
        const int v = co_await waiting;
        events << QStringLiteral("resumed %1").arg(v);
    };
    // The body runs up to its co_await during this call and stays suspended there until the clock
    // moves.
    auto outer = body();
    clock.advance(1s);
    EXPECT_EQ(events, (QStringList{QStringLiteral("settled"), QStringLiteral("resumed 1")}));
}

TEST(RunBatched, ResultsInOrderFailuresAsNoneAndBoundedConcurrency) {
    FakeClock clock;
    int running = 0;
    int peak = 0;
    QList<int> startOrder;
    QList<std::function<QCoro::Task<int>()>> jobs;
    for (int i = 0; i < 10; ++i) {
        // The index is captured by value because the loop is over by the time the later jobs
        // start, while the counters are shared by reference.
        jobs.push_back([&, i]() -> QCoro::Task<int> {
            startOrder.push_back(i);
            peak = std::max(peak, ++running);
            co_await sleepFor(std::chrono::milliseconds(100 * (10 - i)));  // later jobs finish sooner
            --running;
            if (i % 4 == 3) throw std::runtime_error("job failed");
            co_return i *i;
        });
    }
    auto task = runBatched<int>(jobs, 6);
    clock.advance(10s);
    const auto results = take(task);
    ASSERT_EQ(results.size(), 10);
    // Jobs 3 and 7 throw. Their places stay in the list as empty values, so each result keeps the
    // index of its job although later jobs finish sooner.
    for (int i = 0; i < 10; ++i) {
        if (i % 4 == 3) EXPECT_FALSE(results[i].has_value()) << i;
        else EXPECT_EQ(results[i], i * i) << i;
    }
    EXPECT_EQ(peak, 6);
    EXPECT_EQ(startOrder, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(RunBatched, ConcurrencyZeroRunsOneAfterAnotherAndEmptyIsEmpty) {
    FakeClock clock;
    int running = 0;
    int peak = 0;
    QList<std::function<QCoro::Task<int>()>> jobs;
    for (int i = 0; i < 10; ++i)
        jobs.push_back([&, i]() -> QCoro::Task<int> {
            peak = std::max(peak, ++running);
            co_await sleepFor(10ms);
            --running;
            co_return i;
        });
    auto task = runBatched<int>(jobs, 0);
    // Ten jobs of 10 ms in a row need 100 ms, so at 99 ms the last one must still be running.
    clock.advance(99ms);
    EXPECT_FALSE(task.isReady());
    clock.advance(1ms);
    EXPECT_EQ(take(task).size(), 10);
    EXPECT_EQ(peak, 1);
    auto empty = runBatched<int>({}, 6);
    EXPECT_TRUE(take(empty).isEmpty());
}

TEST(Completer, SafeCompleterReleasesWaitersOnlyOnce) {
    Completer<int> c;
    auto waiter = pending(c);
    EXPECT_FALSE(waiter.isReady());
    CompleterExt::safeCompleter(c);
    // The waiter is released with 0, the default value of an int. The completer is then used up,
    // so the later value 5 is refused.
    EXPECT_EQ(take(waiter), 0);
    EXPECT_FALSE(c.complete(5));
    CompleterExt::safeCompleter(c);  // no effect, no error
}

TEST(HandleWatch, YieldsTheFunctionsResultOnceItSettles) {
    FakeClock clock;
    auto task = Utils::handleWatch<int>([] { return valueAfter(5s, 42); });
    EXPECT_FALSE(task.isReady());
    clock.advance(5s);
    EXPECT_EQ(take(task), 42);

    auto failing = Utils::handleWatch<int>([] { return failAfter(1s); });
    clock.advance(1s);
    EXPECT_THROW(take(failing), std::runtime_error);
}
