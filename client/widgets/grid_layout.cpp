/*
 * Places children in order while tracking the bottom of each column: getOrigin() picks a place
 * from those bottoms, and computeLayout() puts the child there and lowers the columns it covers. A
 * placed child is not moved again.
 */
#include "widgets/grid_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace grid {

Origin getOrigin(const QList<double> &columnBottoms, int span) {
    const int n = int(columnBottoms.size());
    Origin best{0, std::numeric_limits<double>::infinity()};
    for (int i = 0; i < n; ++i) {
        const double y = columnBottoms[i];
        // A column must beat the best by the tolerance, so near-level ones keep the leftmost:
        // after 100.5, a bottom of 100 is passed over.
        if (!(y <= best.mainAxisOffset && std::abs(best.mainAxisOffset - y) >= kLevelTolerance)) continue;
        int run = 0;
        int start = 0;
        for (int j = 0; run < span && j < n && n - j >= span - run; ++j) {
            const double bottom = columnBottoms[j];
            // For bottoms 0, 50, 30 and a span of 2, offset 0 fits only column 0 and offset 30 is
            // blocked by column 1, so the result is column 0 at 50.
            if (bottom < y || std::abs(bottom - y) < kLevelTolerance) {
                if (++run == span) {
                    best = {start, y};
                    break;
                }
            } else {
                start = j + 1;
                run = 0;
            }
        }
    }
    return best;
}

Layout computeLayout(double maxWidth, int crossAxisCount, double mainAxisSpacing, double crossAxisSpacing,
                     const QList<ChildSpans> &children, const std::function<double(int, double)> &naturalHeight) {
    // A count below one would leave no column to place anything in.
    const int n = std::max(1, crossAxisCount);
    // A stride is a column plus its gap: width 320, gap 10 and 3 columns give 110, so one cell is
    // 100 wide and two are 210.
    const double stride = (maxWidth + crossAxisSpacing) / n;
    QList<double> bottoms(n, 0.0);
    Layout layout;
    layout.children.reserve(children.size());
    for (int index = 0; index < children.size(); ++index) {
        const ChildSpans &child = children[index];
        const int span = std::clamp(child.crossAxisCellCount.value_or(1), 1, n);
        const double width = span * stride - crossAxisSpacing;
        const double height =
            child.mainAxisCellCount ? *child.mainAxisCellCount * stride - mainAxisSpacing : naturalHeight(index, width);
        const Origin origin = getOrigin(bottoms, span);
        layout.children.append({QPointF(origin.crossAxisIndex * stride, origin.mainAxisOffset), QSizeF(width, height)});
        for (int c = origin.crossAxisIndex; c < origin.crossAxisIndex + span; ++c)
            bottoms[c] = origin.mainAxisOffset + height + mainAxisSpacing;
    }
    layout.contentSize = QSizeF(maxWidth, *std::max_element(bottoms.begin(), bottoms.end()) - mainAxisSpacing);
    return layout;
}

}  // namespace grid
