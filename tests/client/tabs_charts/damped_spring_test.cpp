/*
 * Samples the position and speed of damped springs over time, checking that they start at rest,
 * settle on the target, and pass it only when the damping is weak.
 */
#include "widgets/damped_spring.h"

#include <gtest/gtest.h>

namespace {

TEST(DampedSpring, ThumbSpringRisesWithoutOvershootAndSettles) {
    const DampedSpring spring = thumbSpring();
    EXPECT_DOUBLE_EQ(spring.x(0), 0);
    EXPECT_NEAR(spring.dx(0), 0, 1e-6);
    double previous = 0;
    // Negative until the spring first reports being done; if it never did, the lower bound below
    // would fail.
    double settledAt = -1;
    for (int ms = 1; ms <= 2000; ++ms) {
        const double x = spring.x(ms / 1000.0);
        EXPECT_GE(x, previous - 1e-12) << ms;
        EXPECT_LE(x, 1 + 1e-12) << ms;
        previous = x;
        if (settledAt < 0 && spring.isDone(ms / 1000.0)) settledAt = ms;
    }
    // Halfway within a tenth of a second, at rest in about half a second.
    EXPECT_GT(spring.x(0.1), 0.5);
    EXPECT_GT(settledAt, 200);
    EXPECT_LT(settledAt, 700);
}

TEST(DampedSpring, EachDampingRegimeStartsAtRestAndEndsAtTheTarget) {
    // The values are mass, stiffness and damping. Damping is critical when its square equals 4 *
    // mass * stiffness: 20 * 20 = 4 * 1 * 100, so 30 lies above and 5 below.
    const DampedSpring::Description springs[] = {
        {1, 100, 20},  // critical
        {1, 100, 30},  // over
        {1, 100, 5},   // under: overshoots, still comes back
    };
    for (const auto &d : springs) {
        const DampedSpring spring(d, 0, 1, 0);
        EXPECT_NEAR(spring.x(0), 0, 1e-9) << d.damping;
        EXPECT_NEAR(spring.dx(0), 0, 1e-9) << d.damping;
        EXPECT_NEAR(spring.x(20), 1, 1e-6) << d.damping;
        EXPECT_TRUE(spring.isDone(20)) << d.damping;
    }
    EXPECT_GT(DampedSpring({1, 100, 5}, 0, 1, 0).x(0.3), 1.0);
}

}  // namespace
