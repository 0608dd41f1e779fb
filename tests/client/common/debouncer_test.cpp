/*
 * Drives the debouncer on a fake clock, so a delay passes only when a test advances it. Each test
 * queues functions under tags, moves time forward and checks what ran, how often and in which
 * order. A later call under the same tag takes the place of the earlier one and starts the delay
 * afresh, while cancel and flush end the wait early.
 */
#include "common/debouncer.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using pelko::testing::FakeClock;

TEST(Debouncer, BurstRunsOnceAfterTheLastCall) {
    FakeClock clock;
    Debouncer debouncer;
    int runs = 0;
    for (int i = 0; i < 10; ++i) {
        debouncer.call(FunctionTag::updateGroups, [&] { ++runs; });
        clock.advance(100ms);
    }
    EXPECT_EQ(runs, 0);
    // The loop's last step already moved the clock 100 ms past the tenth call, so 499 ms more
    // stays just under the default delay of 600 ms.
    clock.advance(499ms);  // 599 ms after the tenth call
    EXPECT_EQ(runs, 0);
    clock.advance(1ms);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(debouncer.isPending(FunctionTag::updateGroups));
    clock.advance(10s);
    EXPECT_EQ(runs, 1);
}

TEST(Debouncer, TagsAreIndependentAndDurationsApply) {
    FakeClock clock;
    Debouncer debouncer;
    QStringList order;
    debouncer.call(
        FunctionTag::loadedProvider, [&] { order << QStringLiteral("provider"); }, 5s);
    debouncer.call(
        FunctionTag::checkIp, [&] { order << QStringLiteral("ip"); }, 300ms);
    debouncer.call(FunctionTag::savePreferences, [&] { order << QStringLiteral("save"); });
    clock.advance(5s);
    // One advance covers all three delays, and the functions run by due time, not by the order of
    // the calls: 300 ms, the default 600 ms, then 5 s.
    EXPECT_EQ(order, (QStringList{QStringLiteral("ip"), QStringLiteral("save"), QStringLiteral("provider")}));
}

TEST(Debouncer, TheLastFunctionWinsAndAFailureLeavesTheTagFree) {
    FakeClock clock;
    Debouncer debouncer;
    int which = 0;
    debouncer.call(FunctionTag::applyProfile, [&] { which = 1; });
    debouncer.call(FunctionTag::applyProfile, [&] {
        which = 2;
        throw std::runtime_error("boom");
    });
    clock.advance(600ms);
    EXPECT_EQ(which, 2);
    // The throw must not escape the advance above or leave the tag occupied, otherwise this third
    // call would never run.
    debouncer.call(FunctionTag::applyProfile, [&] { which = 3; });
    clock.advance(600ms);
    EXPECT_EQ(which, 3);
}

TEST(Debouncer, CancelDropsThePendingCall) {
    FakeClock clock;
    Debouncer debouncer;
    bool ran = false;
    debouncer.call(FunctionTag::updateConfig, [&] { ran = true; });
    debouncer.cancel(FunctionTag::updateConfig);
    clock.advance(1s);
    EXPECT_FALSE(ran);
}

TEST(Debouncer, FlushRunsThePendingCallNowAndOnlyOnce) {
    FakeClock clock;
    Debouncer debouncer;
    int runs = 0;
    EXPECT_FALSE(debouncer.flush(FunctionTag::savePreferences));
    debouncer.call(FunctionTag::savePreferences, [&] { ++runs; });
    EXPECT_TRUE(debouncer.flush(FunctionTag::savePreferences));
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(debouncer.isPending(FunctionTag::savePreferences));
    clock.advance(1s);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(debouncer.flush(FunctionTag::savePreferences));
}
