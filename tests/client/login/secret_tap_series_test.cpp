// The hidden gate: seven taps, each within 5 s of the one before,
// complete a series; a pause of 5 s starts counting anew.

#include "views/secret_gate/secret_tap_series.h"

#include <gtest/gtest.h>

#include <vector>

using namespace std::chrono_literals;

namespace {

// The taps (milliseconds) at which a series completed.
std::vector<long long> completions(const std::vector<long long> &taps) {
    SecretTapSeries series;
    std::vector<long long> done;
    for (const long long t : taps)
        if (series.tap(std::chrono::milliseconds(t))) done.push_back(t);
    return done;
}

}  // namespace

TEST(SecretTapSeries, SevenQuickTapsCompleteASeriesAndAPauseStartsAnew) {
    struct Case {
        const char *name;
        std::vector<long long> taps;
        std::vector<long long> done;
    };
    const std::vector<Case> cases{
        {"six taps open nothing", {0, 100, 200, 300, 400, 500}, {}},
        {"the seventh opens", {0, 100, 200, 300, 400, 500, 600}, {600}},
        {"each just inside the window", {0, 4999, 9998, 14997, 19996, 24995, 29994}, {29994}},
        {"a 5 s pause before the last starts anew", {0, 100, 200, 300, 400, 500, 5500}, {}},
        {"after a pause seven more open", {0, 100, 5100, 5200, 5300, 5400, 5500, 5600, 5700}, {5700}},
        {"counting starts anew after opening", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, {6, 13}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(completions(c.taps), c.done);
    }
}
