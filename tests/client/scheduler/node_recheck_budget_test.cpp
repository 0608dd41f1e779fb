/*
 * Checks on a fake clock when a recheck may run, how long it may take and when its answer is
 * dropped. Probes wait on that clock, so a task moves on as the test advances it.
 */
#include "common/future_ext.h"
#include "manager/scheduler/node_recheck_budget.h"

#include "support/fake_clock.h"
#include "support/task_await.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using pelko::testing::FakeClock;

namespace {

TEST(NodeRecheckBudget, oneRunPerWindowAndTwelveSecondsEach) {
    FakeClock clock;
    NodeRecheckBudget budget;
    int runs = 0;
    auto probe = [&runs, &clock](std::chrono::milliseconds takes) {
        return [&runs, takes](std::function<bool()> isCurrent) -> QCoro::Task<std::optional<bool>> {
            ++runs;
            co_await sleepFor(takes);
            co_return isCurrent() ? std::optional<bool>(true) : std::nullopt;
        };
    };
    // Steps of 1 ms let waits end in their order; the 20 s bound ends a stuck loop.
    auto finish = [&clock](QCoro::Task<std::optional<bool>> &t) {
        for (int i = 0; i < 20000 && !t.isReady(); ++i) clock.advance(1ms);
        return takeFinished(t);
    };
    auto first = budget.run([] { return true; }, probe(2s));
    EXPECT_EQ(finish(first), true);
    // At least 292 s after the first start is too soon; the 10 s added below open the window.
    clock.advance(290s);
    auto tooSoon = budget.run([] { return true; }, probe(2s));
    EXPECT_EQ(finish(tooSoon), std::nullopt);
    EXPECT_EQ(runs, 1);
    clock.advance(10s);
    auto slow = budget.run([] { return true; }, probe(12s));
    EXPECT_EQ(finish(slow), std::nullopt);  // past its 12 s
    EXPECT_EQ(runs, 2);
    clock.advance(300s);
    auto invalidated = budget.run([] { return true; }, probe(1s));
    budget.invalidate();
    EXPECT_EQ(finish(invalidated), std::nullopt);
    // Refused before its probe starts, so the count stays at three.
    auto refused = budget.run([] { return false; }, probe(1s));
    EXPECT_EQ(finish(refused), std::nullopt);
    EXPECT_EQ(runs, 3);
}

}  // namespace
