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

// The corner is flatter than a circle arc near the edges and fuller at 45
// degrees: it passes through the superellipse point 2^(-1/3) of the radius.
TEST(SuperellipsePathTest, CornerIsTheSuperellipseQuadrant) {
    const double r = 40;
    const QPainterPath path = superellipsePath(QRectF(0, 0, 200, 200), CornerRadii::all(r));
    const double reach = r * std::pow(0.5, 1.0 / 3.0);  // from the corner's centre
    const QPointF centre(r, r);
    const QPointF onCurve = centre - QPointF(reach, reach) / 1.0;
    EXPECT_TRUE(path.contains(onCurve + QPointF(0.3, 0.3)));
    EXPECT_FALSE(path.contains(onCurve - QPointF(0.3, 0.3)));
    // A circle arc would leave this point outside; the superellipse covers it.
    const double circle = r / std::sqrt(2.0);
    EXPECT_TRUE(path.contains(centre - QPointF(circle + 2, circle + 2)));
}

TEST(SuperellipsePathTest, EmptyBoxGivesNoOutline) {
    EXPECT_TRUE(superellipsePath(QRectF(0, 0, 0, 10), CornerRadii::all(4)).isEmpty());
}

}  // namespace
