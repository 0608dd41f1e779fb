#include "widgets/superellipse_path.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(SuperellipsePathTest, FittedRadiiKeepTheShapeInsideItsBox) {
    struct Case {
        const char *name;
        QRectF rect;
        CornerRadii asked;
        CornerRadii fitted;
    };
    const Case cases[] = {
        {"fits", {0, 0, 100, 60}, CornerRadii::all(14), CornerRadii::all(14)},
        {"half the side stays", {0, 0, 72, 72}, CornerRadii::all(36), CornerRadii::all(36)},
        {"too large shrinks evenly", {0, 0, 100, 40}, CornerRadii::all(30), CornerRadii::all(20)},
        {"negative counts as none", {0, 0, 50, 50}, {-4, 10, 10, 10}, {0, 10, 10, 10}},
        {"one side's pair decides", {0, 0, 100, 100}, {80, 80, 0, 0}, {50, 50, 0, 0}},
    };
    for (const Case &c : cases) EXPECT_EQ(fittedRadii(c.rect, c.asked), c.fitted) << c.name;
}

TEST(SuperellipsePathTest, OutlineFillsTheBoxAndRoundsOnlyTheRoundedCorners) {
    const QRectF box(10, 20, 200, 100);
    const QPainterPath sharp = superellipsePath(box, {});
    EXPECT_EQ(sharp.boundingRect(), box);
    EXPECT_TRUE(sharp.contains(QPointF(10.5, 20.5)));

    // Top corners round 24, bottom ones stay square (the first row of a group).
    const QPainterPath top = superellipsePath(box, {24, 24, 0, 0});
    EXPECT_EQ(top.boundingRect(), box);
    EXPECT_TRUE(top.contains(box.center()));
    EXPECT_FALSE(top.contains(QPointF(11, 21)));
    EXPECT_FALSE(top.contains(QPointF(209, 21)));
    EXPECT_TRUE(top.contains(QPointF(11, 119)));
    EXPECT_TRUE(top.contains(QPointF(209, 119)));
}

// Where the outline crosses the diagonal of a corner: its distance from the
// box's corner point (the curve's closest point to it, by symmetry).
double diagonalInset(const QPainterPath &path) {
    double best = 1e9;
    for (int i = 0; i <= 4000; ++i) {
        const QPointF p = path.pointAtPercent(i / 4000.0);
        best = std::min(best, std::hypot(p.x(), p.y()));
    }
    return best;
}

// A corner reads as its nominal radius: it crosses the diagonal where a circle
// arc of that radius would (r(sqrt 2 - 1) from the corner). The raw quadrant
// of extent r sat about 30 % too close to the corner, so 18 looked like 13.
TEST(SuperellipsePathTest, CornerReadsAsItsNominalRadius) {
    for (const double r : {4.0, 9.0, 14.0, 18.0, 24.0, 40.0}) {
        const QPainterPath path = superellipsePath(QRectF(0, 0, 400, 400), CornerRadii::all(r));
        EXPECT_NEAR(diagonalInset(path), r * (std::sqrt(2.0) - 1), 0.02 * r + 0.1) << r;
    }
}

// The curve eases in from the edge: it leaves the straight edge about 1.42 r
// from the corner, where a circle arc would still run straight until r.
TEST(SuperellipsePathTest, CornerEntersSofterThanACircle) {
    const double r = 40;
    const QPainterPath path = superellipsePath(QRectF(0, 0, 400, 400), CornerRadii::all(r));
    EXPECT_FALSE(path.contains(QPointF(r, 0.5)));
    EXPECT_TRUE(path.contains(QPointF(1.5 * r, 0.5)));
}

TEST(SuperellipsePathTest, EmptyBoxGivesNoOutline) {
    EXPECT_TRUE(superellipsePath(QRectF(0, 0, 0, 10), CornerRadii::all(4)).isEmpty());
}

}  // namespace
