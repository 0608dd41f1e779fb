/*
 * Computes the row's layout, hit tests and thumb rectangles from plain numbers, keeping no state
 * between calls. Sizes pass through segmentWidth and rowHeight into segmentRects, whose
 * left-to-right rectangles are the form closestSegmentIndex, hitChild and moveThumbRectInBound
 * work on. ThumbTravel then interpolates between two thumb rectangles, and scaledThumb shrinks one
 * for painting.
 */
#include "widgets/segmented_geometry.h"

#include <algorithm>
#include <cmath>

namespace segmented {

double totalSeparatorWidth(int segmentCount) { return kSeparatorWidth * std::max(0, segmentCount - 1); }

double segmentWidth(const QList<double> &contentWidths, double minWidth, double maxWidth) {
    // An empty list counts as one segment, which avoids a division by zero.
    const auto n = double(std::max<qsizetype>(1, contentWidths.size()));
    const double sep = totalSeparatorWidth(int(contentWidths.size()));
    double w = (minWidth - sep) / n;
    for (double content : contentWidths) w = std::max(w, content + kSegmentPadding);
    // The upper limit is applied last, so it wins over the content: widths up to 90 between 300
    // and 320 for three segments ask for 110 but get (320 - 2) / 3 = 106.
    return std::min(w, (maxWidth - sep) / n);
}

double rowHeight(const QList<double> &contentHeights) {
    double h = kMinRowHeight;
    for (double content : contentHeights) h = std::max(h, content);
    return h;
}

QList<QRectF> segmentRects(int segmentCount, double segmentWidth, double height) {
    QList<QRectF> rects;
    rects.reserve(segmentCount);
    for (int i = 0; i < segmentCount; ++i)
        rects.append(QRectF(i * (segmentWidth + kSeparatorWidth), 0, segmentWidth, height));
    return rects;
}

int closestSegmentIndex(const QList<QRectF> &segments, double dx) {
    int index = 0;
    for (const QRectF &s : segments) {
        // True exactly when dx is at or left of the segment's right edge, so a position in a gap
        // falls to the next segment.
        if (dx <= std::clamp(dx, s.left(), s.right())) break;
        ++index;
    }
    // An empty list yields -1, which a caller must not use as an index.
    return std::min<int>(index, int(segments.size()) - 1);
}

std::optional<int> hitChild(const QList<QRectF> &segments, QPointF point) {
    for (int i = int(segments.size()) - 1; i >= 0; --i) {
        const QRectF &s = segments[i];
        const auto inside = [&](double left, double width) {
            return point.x() >= left && point.x() < left + width && point.y() >= s.top() && point.y() < s.bottom();
        };
        if (inside(s.left(), s.width())) return 2 * i;
        // Even children are segments and odd ones separators; with 100-wide segments, x = 100.5
        // lies in the strip before segment 1 and gives child 1.
        if (i > 0 && inside(s.left() - kSeparatorWidth, kSeparatorWidth)) return 2 * i - 1;
    }
    return std::nullopt;
}

Location locationOf(int visualIndex, int segmentCount) {
    if (visualIndex == 0) return Location::leftmost;
    if (visualIndex == segmentCount - 1) return Location::rightmost;
    return Location::inbetween;
}

int mirrored(int index, int segmentCount, bool rightToLeft) { return rightToLeft ? segmentCount - 1 - index : index; }

QRectF thumbTarget(const QRectF &segment) {
    return segment.adjusted(-kThumbHorizontalInset, 0, kThumbHorizontalInset, 0);
}

std::optional<QRectF> moveThumbRectInBound(const std::optional<QRectF> &rect, const QList<QRectF> &segments) {
    if (!rect || segments.isEmpty()) return std::nullopt;
    const QRectF &first = segments.first();
    const QRectF &last = segments.last();
    const double left = std::max(rect->left(), first.left() - kThumbHorizontalInset);
    const double right = std::min(rect->right(), last.right() + kThumbHorizontalInset);
    return QRectF(QPointF(left, first.top()), QPointF(right, first.bottom()));
}

QRectF scaledThumb(const QRectF &rect, double scale, Location location) {
    const double w = rect.width();
    const double h = rect.height();
    double delta = 0;
    // The centre moves by half the lost width: at 100 wide and scale 0.95 it shifts 2.5 left, so
    // the left edge stays put.
    if (location == Location::leftmost) delta = w - w * scale;
    if (location == Location::rightmost) delta = w * scale - w;
    const QPointF center = rect.center() - QPointF(delta / 2, 0);
    return QRectF(center.x() - w * scale / 2, center.y() - h * scale / 2, w * scale, h * scale);
}

bool hasDraggedTooFar(QSizeF size, QPointF point) {
    // Distance outside the control on each axis, 0 while within its extent; exactly 50 away is not
    // yet too far.
    const double ex = std::max(0.0, std::abs(point.x() - size.width() / 2) - size.width() / 2);
    const double ey = std::max(0.0, std::abs(point.y() - size.height() / 2) - size.height() / 2);
    return ex * ex + ey * ey > kTooFarDistance * kTooFarDistance;
}

QRectF ThumbTravel::at(double controllerValue) const {
    const double span = 1 - startProgress;
    // Starting at 0.4, a controller value of 0.7 is halfway; values past 1 stay at the end, and a
    // start at 1 or later jumps there.
    const double t = span <= 0 ? 1 : std::clamp((controllerValue - startProgress) / span, 0.0, 1.0);
    const auto lerp = [t](double a, double b) { return a + (b - a) * t; };
    return QRectF(QPointF(lerp(begin.left(), end.left()), lerp(begin.top(), end.top())),
                  QPointF(lerp(begin.right(), end.right()), lerp(begin.bottom(), end.bottom())));
}

}  // namespace segmented
