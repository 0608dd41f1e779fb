#include "widgets/popup_placement.h"

#include <algorithm>

namespace {

constexpr double kAnchorShiftX = 48;
constexpr double kAnchorShiftY = -8;
constexpr double kEdgeGap = 16;

// std::clamp is undefined when the bounds cross, which is exactly the case
// of a popup larger than the room left for it.
double place(double wanted, double extent, double room) {
    const double upper = room - kEdgeGap - extent;
    if (upper < 0) return 0;
    return std::clamp(wanted, 0.0, upper);
}

}  // namespace

QPointF popupPosition(QPointF anchor, QSizeF popup, QSizeF area) {
    const QPointF shifted = anchor + QPointF(kAnchorShiftX, kAnchorShiftY);
    return {place(shifted.x() - popup.width(), popup.width(), area.width()),
            place(shifted.y(), popup.height(), area.height())};
}
