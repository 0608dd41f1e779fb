/*
 * Drives a clock by hand: a test creates timers from it, starts them and moves time with
 * advance(), which runs the callbacks that fall due before it returns. The tests check firing at
 * exact deadlines, repeats, timers started from a callback, destroyed timers, wall-clock steps and
 * a timer kept past its clock.
 */
#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;
using pelko::testing::FakeClock;

TEST(FakeClock, InstallsItselfAndFiresTimersInTimeOrder) {
    FakeClock clock;
    EXPECT_EQ(&Clock::instance(), &clock);
    std::vector<std::string> fired;
    auto late = clock.createTimer([&] { fired.push_back("late"); });
    auto early = clock.createTimer([&] { fired.push_back("early"); });
    late->start(180s, false);
    early->start(5s, false);
    clock.advance(4999ms);
    EXPECT_TRUE(fired.empty());
    clock.advance(1ms);
    EXPECT_EQ(fired, (std::vector<std::string>{"early"}));
    // 5 s have already passed, so 175 s more lands exactly on the 180 s deadline, and a deadline
    // just reached counts as due.
    clock.advance(175s);
    EXPECT_EQ(fired, (std::vector<std::string>{"early", "late"}));
    EXPECT_FALSE(late->isActive());
    EXPECT_EQ(clock.monotonic(), 180s);
}

TEST(FakeClock, RepeatingTimerAndTimersStartedWhileFiring) {
    FakeClock clock;
    int ticks = 0;
    int chained = 0;
    std::unique_ptr<ClockTimer> second;
    auto tick = clock.createTimer([&] { ++ticks; });
    auto first = clock.createTimer([&] {
        // Held outside the callback, since a local timer would be destroyed on return, before its
        // 10 ms were up.
        second = clock.createTimer([&] { ++chained; });
        second->start(10ms, false);
    });
    tick->start(100ms, true);
    first->start(50ms, false);
    clock.advance(1s);
    // Ticks fall at 100, 200 and so on up to 1000 ms, the end of the advance included.
    EXPECT_EQ(ticks, 10);
    EXPECT_EQ(chained, 1);  // due at 60 ms, inside the same advance
}

TEST(FakeClock, DestroyedTimerNeverFiresAndWallStepLeavesMonotonicAlone) {
    FakeClock clock;
    bool fired = false;
    {
        auto t = clock.createTimer([&] { fired = true; });
        t->start(1s, false);
    }
    clock.advance(2s);
    EXPECT_FALSE(fired);
    const auto wall = clock.now();
    clock.stepWall(-1h);
    EXPECT_EQ(clock.now(), wall.addSecs(-3600));
    EXPECT_EQ(clock.monotonic(), 2s);
}

// The process-wide throttler keeps the timers a test's pages made on the fake
// clock until the program exits, long after that test's clock is gone.
TEST(FakeClock, ATimerThatOutlivesItsClockIsInert) {
    std::unique_ptr<ClockTimer> kept;
    {
        auto clock = std::make_unique<FakeClock>();
        kept = clock->createTimer([] { FAIL() << "a timer of a gone clock fired"; });
        kept->start(1s, true);
    }
    kept->stop();
    kept->start(1s, false);
    EXPECT_FALSE(kept->isActive());
    kept.reset();
}
