// The selection epoch: a capture holds only while no replacement started
// since, and a capture taken during one never holds.

#include "core/core_selection_epoch.h"
#include "common/completer.h"

#include <QCoroTask>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// A replacement that runs until the test finishes it.
struct Gate {
    // The replacement stays suspended on this until a test completes it, and the number given
    // becomes the replacement's result.
    Completer<int> done;
    // The coroutines use this Gate and the epoch by pointer and reference, so both must outlive
    // the returned task.
    QCoro::Task<int> run(CoreSelectionEpoch &epoch) {
        QCoro::Task<int> t = epoch.replace<int>([this]() -> QCoro::Task<int> { co_return co_await done; });
        co_return co_await std::move(t);
    }
};

}  // namespace

TEST(SelectionEpoch, IdleCaptureHoldsUntilTheNextReplacementStartsAndThenNeverAgain) {
    CoreSelectionEpoch epoch;
    // A capture is a callable that can be asked again and again; it answers for the moment it was
    // taken.
    const auto idle = epoch.capture();
    EXPECT_TRUE(idle());

    Gate gate;
    auto running = gate.run(epoch);
    // Already stale although nothing has finished: the start of a replacement is what counts.
    EXPECT_FALSE(idle());
    EXPECT_EQ(epoch.pending(), 1);
    const auto during = epoch.capture();
    EXPECT_FALSE(during());

    gate.done.complete(7);
    EXPECT_EQ(QCoro::waitFor(std::move(running)), 7);
    EXPECT_EQ(epoch.pending(), 0);
    EXPECT_FALSE(idle()) << "a replacement that ended still makes earlier captures stale";
    EXPECT_FALSE(during()) << "a capture taken during a replacement never holds";
    EXPECT_TRUE(epoch.capture()());
}

TEST(SelectionEpoch, OverlappingReplacementsCountEachOther) {
    CoreSelectionEpoch epoch;
    // Two gates let the test end one replacement while the other runs, so the count goes 2, 1, 0.
    Gate a, b;
    auto ra = a.run(epoch);
    auto rb = b.run(epoch);
    EXPECT_EQ(epoch.pending(), 2);
    a.done.complete(1);
    EXPECT_EQ(QCoro::waitFor(std::move(ra)), 1);
    EXPECT_EQ(epoch.pending(), 1);
    EXPECT_FALSE(epoch.capture()()) << "one replacement still runs";
    b.done.complete(2);
    EXPECT_EQ(QCoro::waitFor(std::move(rb)), 2);
    EXPECT_TRUE(epoch.capture()());
}

TEST(SelectionEpoch, AFailingReplacementStillEnds) {
    CoreSelectionEpoch epoch;
    const auto before = epoch.capture();
    // The co_return after the throw makes this lambda a coroutine. The exception is therefore kept
    // in the task and does not leave the call to replace().
    auto failing = epoch.replace<int>([]() -> QCoro::Task<int> {
        throw std::runtime_error("engine gone");
        co_return 0;
    });
    bool threw = false;
    auto observe = [&](QCoro::Task<int> t) -> QCoro::Task<> {
        try {
            // Awaiting the task throws the stored exception again, so the failure still reaches
            // whoever waits for the replacement.
            co_await std::move(t);
        } catch (const std::runtime_error &) {
            threw = true;
        }
    }(std::move(failing));
    QCoro::waitFor(std::move(observe));
    EXPECT_TRUE(threw);
    // The count must fall on failure as well. If it stayed at 1, no later capture would ever hold.
    EXPECT_EQ(epoch.pending(), 0);
    EXPECT_FALSE(before());
    EXPECT_TRUE(epoch.capture()());
}
