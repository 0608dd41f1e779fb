// Release of a clamping list, and which scrollables get the scrollbar.
#include "widgets/clamping_fling.h"

#include <gtest/gtest.h>

namespace {

// Overscroll is settled whatever the velocity: from 1040 both 800 and -800 end on 1000. Inside the
// range the speed counts without its sign, so -49.9 stays below the 50 needed to fling.
TEST(ClampingFlingTest, Plans) {
    struct Case {
        const char *name;
        double position, velocity;
        // For Settle the number is the target, for Fling the position it starts from; an empty
        // initialiser is the default plan, used where the list stays.
        FlingPlan expected;
    };
    // Range 0..1000, flings start at 50 px/s.
    const Case cases[] = {
        {"overscrolled past the end settles on the end", 1040, 800, {FlingPlan::Settle, 1000}},
        {"overscrolled past the end, flung back", 1040, -800, {FlingPlan::Settle, 1000}},
        {"overscrolled before the start settles on the start", -30, 0, {FlingPlan::Settle, 0}},
        {"slow release stays", 500, 20, {}},
        {"slow release backwards stays", 500, -49.9, {}},
        {"towards the end at the end stays", 1000, 900, {}},
        {"towards the start at the start stays", 0, -900, {}},
        {"away from the end flings", 1000, -900, {FlingPlan::Fling, 1000}},
        {"in range flings", 400, 300, {FlingPlan::Fling, 400}},
    };
    for (const auto &c : cases) EXPECT_EQ(planClampingFling(c.position, 0, 1000, c.velocity, 50), c.expected) << c.name;
}

TEST(ScrollbarTest, VerticalListsOnDesktopsOnly) {
    struct Case {
        bool vertical;
        const char *os;
        bool shown;
    };
    const Case cases[] = {
        {true, "linux", true},     {true, "windows", true},  {true, "osx", true},
        {false, "windows", false}, {true, "android", false}, {true, "ios", false},
    };
    // Both values are printed because "windows" occurs once as vertical and once as horizontal.
    for (const auto &c : cases) EXPECT_EQ(showsScrollbar(c.vertical, c.os), c.shown) << c.os << c.vertical;
}

}  // namespace
