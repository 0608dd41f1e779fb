#pragma once

// Frame times of a Qt Quick view on the software renderer: the figures the
// frame benchmarks print, and the budget of 60 frames a second.

#include <QList>

namespace pelko::bench {

inline constexpr double kFrameBudgetMs = 1000.0 / 60.0;

struct FrameFigures {
    double median = 0;
    double p95 = 0;
    double worst = 0;
    double overBudget = 0;  // how many took longer than kFrameBudgetMs
};

// The figures of `ms` (not empty), in milliseconds.
[[nodiscard]] FrameFigures frameFigures(QList<double> ms);

}  // namespace pelko::bench
