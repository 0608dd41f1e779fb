// The weighted tween sequences and the frames of the open-container transition.
#include "widgets/container_frame.h"
#include "widgets/container_transition.h"
#include "widgets/tween_sequence.h"

#include <gtest/gtest.h>

namespace {

const TweenSequence kOpen({{0.0, 0.0, 0.2}, {0.0, 1.0, 0.2}, {1.0, 1.0, 0.6}});

TEST(TweenSequenceTest, WeightedValues) {
    struct Case {
        double t, open, flipped;
    };
    // Flipped: weights 0.6, 0.2, 0.2 over the same three tweens.
    const Case cases[] = {
        {0.0, 0.0, 0.0}, {0.1, 0.0, 0.0}, {0.2, 0.0, 0.0}, {0.3, 0.5, 0.0}, {0.4, 1.0, 0.0},
        {0.5, 1.0, 0.0}, {0.7, 1.0, 0.5}, {0.8, 1.0, 1.0}, {0.9, 1.0, 1.0}, {1.0, 1.0, 1.0},
    };
    const TweenSequence flipped = kOpen.flipped();
    for (const auto &c : cases) {
        EXPECT_NEAR(kOpen.transform(c.t), c.open, 1e-9) << "t=" << c.t;
        EXPECT_NEAR(flipped.transform(c.t), c.flipped, 1e-9) << "flipped t=" << c.t;
    }
}

TEST(TweenSequenceTest, FlippedSwapsWeightsAndKeepsTweens) {
    const TweenSequence flipped = kOpen.flipped();
    ASSERT_EQ(flipped.items().size(), 3u);
    EXPECT_EQ(flipped.items()[0], (TweenItem{0.0, 0.0, 0.6}));
    EXPECT_EQ(flipped.items()[1], (TweenItem{0.0, 1.0, 0.2}));
    EXPECT_EQ(flipped.items()[2], (TweenItem{1.0, 1.0, 0.2}));
    EXPECT_EQ(flipped.flipped().items(), kOpen.items());
}

TEST(TweenSequenceTest, UnequalWeightsOfThreeItems) {
    // Weights 1, 2, 1 of a total 4: the middle item covers 0.25..0.75.
    const TweenSequence s({{0, 10, 1}, {10, 20, 2}, {20, 40, 1}});
    EXPECT_DOUBLE_EQ(s.transform(0.125), 5);
    EXPECT_DOUBLE_EQ(s.transform(0.5), 15);
    EXPECT_DOUBLE_EQ(s.transform(0.875), 30);
    EXPECT_DOUBLE_EQ(s.transform(1.0), 40);
}

// Opening over 300 ms: the row alone for the first 20 %, the page fading in
// over the next 20 %, opaque for the rest; the container grows all along.
TEST(ContainerFrameTest, OpeningAndClosing) {
    struct Case {
        const char *name;
        double value;
        RouteStatus status;
        bool interrupted;
        double openOpacity;
    };
    const Case cases[] = {
        {"opening at 10 %", 0.1, RouteStatus::Forward, false, 0.0},
        {"opening at 30 %", 0.3, RouteStatus::Forward, false, 0.5},
        {"opening at 50 %", 0.5, RouteStatus::Forward, false, 1.0},
        // Closing runs the value from 1 down: 10 % into it the value is 0.9.
        {"closing 10 % in", 0.9, RouteStatus::Reverse, false, 1.0},
        {"closing 30 % in", 0.7, RouteStatus::Reverse, false, 0.5},
        {"closing 50 % in", 0.5, RouteStatus::Reverse, false, 0.0},
        // Turned around mid-way: the plain tweens, so nothing jumps.
        {"turned around at 30 %", 0.3, RouteStatus::Reverse, true, 0.5},
        {"turned around at 50 %", 0.5, RouteStatus::Reverse, true, 1.0},
    };
    for (const auto &c : cases) {
        const ContainerFrame f = containerFrame(c.value, c.status, c.interrupted);
        EXPECT_NEAR(f.openOpacity, c.openOpacity, 1e-9) << c.name;
        EXPECT_DOUBLE_EQ(f.closedOpacity, 1.0) << c.name;
        EXPECT_DOUBLE_EQ(f.colorMix, f.openOpacity) << c.name;
    }
}

TEST(ContainerFrameTest, RectangleCurves) {
    // Forward: fast-out-slow-in of the value; closing: the same curve flipped.
    const double forward = containerFrame(0.3, RouteStatus::Forward, false).rectProgress;
    const double closing = containerFrame(0.3, RouteStatus::Reverse, false).rectProgress;
    const double turned = containerFrame(0.3, RouteStatus::Reverse, true).rectProgress;
    EXPECT_GT(forward, 0.3);  // fast out
    EXPECT_LT(closing, 0.3);  // flipped: slow where the forward curve is fast
    EXPECT_NEAR(closing, 1.0 - containerFrame(0.7, RouteStatus::Forward, false).rectProgress, 1e-9);
    EXPECT_DOUBLE_EQ(turned, forward);
    EXPECT_DOUBLE_EQ(containerFrame(0, RouteStatus::Forward, false).rectProgress, 0);
    EXPECT_DOUBLE_EQ(containerFrame(1, RouteStatus::Reverse, false).rectProgress, 1);
}

TEST(ContainerFrameTest, InterruptionNeedsTwoRunningStatuses) {
    using S = RouteStatus;
    EXPECT_TRUE(transitionWasInterrupted(S::Forward, S::Reverse));
    EXPECT_TRUE(transitionWasInterrupted(S::Reverse, S::Forward));
    EXPECT_FALSE(transitionWasInterrupted(S::Completed, S::Reverse));
    EXPECT_FALSE(transitionWasInterrupted(S::Dismissed, S::Forward));
    EXPECT_FALSE(transitionWasInterrupted(std::nullopt, S::Forward));
}

TEST(ContainerTransitionTest, StatusFollowsTheRuns) {
    ContainerTransition t;
    t.forward();
    EXPECT_EQ(t.status(), ContainerTransition::Forward);
    t.setValue(0.3);
    EXPECT_NEAR(t.openOpacity(), 0.5, 1e-9);
    t.setValue(1.0);
    EXPECT_EQ(t.status(), ContainerTransition::Completed);

    // A pop after a completed opening closes on the flipped tweens.
    t.reverse();
    EXPECT_EQ(t.status(), ContainerTransition::Reverse);
    EXPECT_FALSE(t.interrupted());
    t.setValue(0.7);
    EXPECT_NEAR(t.openOpacity(), 0.5, 1e-9);
    t.setValue(0.0);
    EXPECT_EQ(t.status(), ContainerTransition::Dismissed);
}

TEST(ContainerTransitionTest, PopDuringOpeningKeepsTheFrame) {
    ContainerTransition t;
    t.forward();
    t.setValue(0.35);
    const double before = t.openOpacity();
    const double rectBefore = t.rectProgress();
    t.reverse();
    EXPECT_TRUE(t.interrupted());
    EXPECT_DOUBLE_EQ(t.openOpacity(), before);
    EXPECT_DOUBLE_EQ(t.rectProgress(), rectBefore);
}

}  // namespace
