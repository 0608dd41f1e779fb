/*
 * Drives the throttler with a fake clock, so windows of up to five seconds pass without waiting.
 * The first call under a tag opens a window and returns false; calls made while it is open return
 * true and are dropped. The fire flag decides whether the accepted call runs at once or when the
 * window ends.
 */
#include "common/throttler.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using pelko::testing::FakeClock;

TEST(Throttler, WithoutFireTheFirstCallRunsAtTheEndOfTheWindow) {
    FakeClock clock;
    Throttler throttler;
    int runs = 0;
    EXPECT_FALSE(throttler.call(
        FunctionTag::logs, [&] { ++runs; }, 300ms));
    // Adds 100 so that a dropped call that ran after all would stand out in the count.
    EXPECT_TRUE(throttler.call(
        FunctionTag::logs, [&] { runs += 100; }, 300ms));  // dropped
    clock.advance(299ms);
    EXPECT_EQ(runs, 0);
    clock.advance(1ms);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(throttler.call(
        FunctionTag::logs, [&] { ++runs; }, 300ms));  // a new window
    clock.advance(300ms);
    EXPECT_EQ(runs, 2);
}

TEST(Throttler, WithFireTheFirstCallRunsAtOnce) {
    FakeClock clock;
    Throttler throttler;
    int runs = 0;
    EXPECT_FALSE(throttler.call(
        FunctionTag::requests, [&] { ++runs; }, 300ms, true));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(throttler.call(
        FunctionTag::requests, [&] { ++runs; }, 300ms, true));
    // The dropped call is not kept for later, so the end of the window adds no run.
    clock.advance(300ms);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(throttler.call(
        FunctionTag::requests, [&] { ++runs; }, 300ms, true));
    EXPECT_EQ(runs, 2);
}

TEST(Throttler, CancelOpensTheTagAndTheCancelledCallNeverRuns) {
    FakeClock clock;
    Throttler throttler;
    int runs = 0;
    throttler.call(
        FunctionTag::renderPause, [&] { runs += 10; }, 5s);
    // Frees the tag without any time passing. The clock then passes both deadlines, so a surviving
    // first call would make the total 11 instead of 1.
    throttler.cancel(FunctionTag::renderPause);
    EXPECT_FALSE(throttler.call(
        FunctionTag::renderPause, [&] { ++runs; }, 5s));
    clock.advance(5s);
    EXPECT_EQ(runs, 1);
}

TEST(Throttler, FailuresNeverBlockTheTag) {
    FakeClock clock;
    Throttler throttler;
    // Delayed call that throws: the tag is free afterwards.
    throttler.call(
        FunctionTag::logs, [] { throw std::runtime_error("late"); }, 300ms);
    // The exception is thrown during this advance and must not come out of it, or the test would
    // fail here.
    clock.advance(300ms);
    int runs = 0;
    EXPECT_FALSE(throttler.call(
        FunctionTag::logs, [&] { ++runs; }, 300ms));
    clock.advance(300ms);
    EXPECT_EQ(runs, 1);
    // Fired call that throws: the error reaches the caller and no window opens.
    EXPECT_THROW(throttler.call(
                     FunctionTag::requests, [] { throw std::runtime_error("now"); }, 300ms, true),
                 std::runtime_error);
    EXPECT_FALSE(throttler.call(
        FunctionTag::requests, [&] { ++runs; }, 300ms, true));
    EXPECT_EQ(runs, 2);
}
