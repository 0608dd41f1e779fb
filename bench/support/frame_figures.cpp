/*
 * Reduces a list of frame times to summary figures by sorting its own copy.
 */
#include "frame_figures.h"

#include <algorithm>

namespace pelko::bench {

FrameFigures frameFigures(QList<double> ms) {
    std::sort(ms.begin(), ms.end());
    // The rank is cut down, not interpolated: of 10 values, 0.95 * 9 = 8.55 reads index 8.
    const auto at = [&ms](double q) { return ms.at(qsizetype(q * double(ms.size() - 1))); };
    return FrameFigures{at(0.5), at(0.95), ms.constLast(),
                        double(std::count_if(ms.cbegin(), ms.cend(), [](double v) { return v > kFrameBudgetMs; }))};
}

}  // namespace pelko::bench
