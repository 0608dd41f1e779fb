/*
 * Computes margins and card heights from base sizes and the text scale.
 */
#include "models/common/layout_constants.h"

#include "common/num_ext.h"

#include <algorithm>

namespace Layout {

QMarginsF baseInfoEdgeInsets(double f) {
    const double m = NumExt::mAp(16, f);
    return {m, m, m, m};
}

QMarginsF listHeaderPadding(double f) {
    return {NumExt::mAp(16, f), NumExt::mAp(24, f), NumExt::mAp(8, f), NumExt::mAp(8, f)};
}

double getWidgetHeight(qint64 rows, double f) {
    const double gap = NumExt::mAp(14, f);
    // Two rows have one gap between them; zero rows would give minus one gap, hence the floor.
    return std::max(0.0, double(rows) * (NumExt::ap(80, f) + gap) - gap);
}

}  // namespace Layout
