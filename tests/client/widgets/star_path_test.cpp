#include "widgets/star_path.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Largest distance between two consecutive points of the flattened outline,
// including the closing step back to the start.
double largestStep(const QPainterPath &path) {
    const QPolygonF poly = path.toFillPolygon();
    double largest = 0;
    for (qsizetype i = 1; i < poly.size(); ++i) {
        const QPointF d = poly[i] - poly[i - 1];
        largest = std::max(largest, std::hypot(d.x(), d.y()));
    }
    return largest;
}

TEST(StarPathTest, FractionalPointsCloseWithoutAJump) {
    const QRectF box(0, 0, 100, 100);
    for (double points : {3.0, 3.3, 4.5, 5.0, 7.75, 8.99, 9.0}) {
        const QPainterPath path = starPath({points, 0.8, 0.5, 0.1, 0, 0.5}, box);
        ASSERT_FALSE(path.isEmpty()) << points;
        // No step may be longer than the longest edge of a 3-point star.
        EXPECT_LT(largestStep(path), 90.0) << points;
        EXPECT_TRUE(box.adjusted(-0.5, -0.5, 0.5, 0.5).contains(path.boundingRect())) << points;
    }
}

double area(const QPainterPath &path) {
    const QPolygonF poly = path.toFillPolygon();
    double twice = 0;
    for (qsizetype i = 0; i < poly.size(); ++i) {
        const QPointF a = poly[i], b = poly[(i + 1) % poly.size()];
        twice += a.x() * b.y() - b.x() * a.y();
    }
    return std::abs(twice) / 2;
}

// The pulsing indicator passes every fractional count: a tiny change of the
// count changes the filled area by under 1 %, also across whole and half
// counts where a new point starts (no new point pops in at full size).
TEST(StarPathTest, AreaIsContinuousInThePointCount) {
    const QRectF box(0, 0, 100, 100);
    for (double p : {3.0, 3.5, 4.0, 6.5, 8.0}) {
        const double below = area(starPath({p - 0.001, 0.8, 0.5, 0.1, 0, 0.5}, box));
        const double above = area(starPath({p + 0.001, 0.8, 0.5, 0.1, 0, 0.5}, box));
        EXPECT_NEAR(below, above, below * 0.01) << p;
    }
}

TEST(StarPathTest, SquashStretchesToTheBox) {
    const QRectF wide(0, 0, 200, 100);
    const QRectF square = starPath({4, 0.1, 0, 0, 45, 0}, wide).boundingRect();
    const QRectF stretched = starPath({4, 0.1, 0, 0, 45, 1}, wide).boundingRect();
    EXPECT_LE(square.width(), 100.5);
    EXPECT_GT(stretched.width(), 120);
}

TEST(StarPathTest, EmptyInputsGiveNothing) {
    EXPECT_TRUE(starPath({0, 0.5, 0, 0, 0, 0}, {0, 0, 10, 10}).isEmpty());
    EXPECT_TRUE(starPath({5, 0.5, 0, 0, 0, 0}, {0, 0, 0, 10}).isEmpty());
}

}  // namespace
