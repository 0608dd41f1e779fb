// How many refusals an account may cost within a window, with times given by
// the test.
#include <gtest/gtest.h>

#include <vector>

#include "service/hub/refusal_budget.h"

namespace pelko::helper {
namespace {

using namespace std::chrono_literals;
using Clock = RefusalBudget::Clock;

TEST(RefusalBudget, AnAccountIsLookedAtUntilItsRefusalsFillTheWindow) {
    struct Step {
        const char *account;
        Clock::duration at;  // since the start
        bool refusal;        // false: only asks whether the account is admitted
        bool admitted;
    };
    // Three refusals within ten seconds, for each account on its own.
    const std::vector<Step> steps = {
        {"1001", 0s, true, true},       {"1001", 1s, true, true},
        {"1001", 2s, true, true},       {"1001", 3s, false, false},
        {"1002", 3s, false, true},      {"1002", 3s, true, true},
        {"1001", 9999ms, false, false},  // the first refusal is still within the window
        {"1001", 10s, false, true},      // ... and leaves it now
        {"1001", 10s, true, true},      {"1001", 10s, false, false},
        {"1001", 40s, false, true},  // all of them have left
        {"1002", 40s, false, true},
    };
    RefusalBudget budget(3, 10s);
    const Clock::time_point start{};
    int i = 0;
    for (const auto &s : steps) {
        SCOPED_TRACE(i++);
        EXPECT_EQ(budget.admits(s.account, start + s.at), s.admitted);
        if (s.refusal) budget.refused(s.account, start + s.at);
    }
}

}  // namespace
}  // namespace pelko::helper
