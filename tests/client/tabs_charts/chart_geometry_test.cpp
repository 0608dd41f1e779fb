/*
 * Pins down the arithmetic behind the line chart and the donut chart with exact numbers, without
 * drawing anything. For the line, renderPoints scales raw points into a unit box,
 * interpolatePoints blends two such lists, and linePath and fillPath turn the result into painter
 * paths. For the donut, interpolateDonut blends slice values on a log scale and donutGeometry
 * turns the blended values into arcs. The tests follow that order, and some feed the output of one
 * step into the next.
 */
#include "widgets/chart_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace chart;

namespace {

constexpr double kPi = std::numbers::pi;

TEST(LineChartGeometry, Normalisation) {
    struct Case {
        const char *name;
        QList<QPointF> in;
        QList<QPointF> out;
    };
    // In the last case x runs from -2 to 2 and y from -10 to 30, so (0, 0) becomes (2/4, 10/40) =
    // (0.5, 0.25). An axis without any range cannot be divided by its range and gives 0, as in the
    // single point and the flat series.
    const Case cases[] = {
        {"no points", {}, {}},
        {"one point sits at the origin", {{5, 7}}, {{0, 0}}},
        {"two points span the box", {{10, 100}, {20, 300}}, {{0, 0}, {1, 1}}},
        {"flat series lies on the bottom", {{0, 4}, {1, 4}, {2, 4}}, {{0, 0}, {0.5, 0}, {1, 0}}},
        {"any range", {{-2, -10}, {0, 0}, {2, 30}}, {{0, 0}, {0.5, 0.25}, {1, 1}}},
    };
    for (const auto &c : cases) EXPECT_EQ(renderPoints(c.in), c.out) << c.name;
}

TEST(LineChartGeometry, LongerListSlidesOldPointsAndShowsNewOnes) {
    const QList<QPointF> previous{{0, 0}, {1, 1}};
    const QList<QPointF> current{{0, 1}, {0.5, 0}, {1, 0.5}};
    // Points are paired by index. The second goes from (1, 1) to (0.5, 0) and is at (0.75, 0.5)
    // halfway; the third has no predecessor and stands at its final place from the start.
    const auto mid = interpolatePoints(previous, current, 0.5);
    EXPECT_EQ(mid, (QList<QPointF>{{0, 0.5}, {0.75, 0.5}, {1, 0.5}}));
    EXPECT_EQ(interpolatePoints(previous, current, 0).last(), current.last());
    // With no previous points there is nothing to slide from, so the new list shows in full even
    // at progress 0.
    EXPECT_EQ(interpolatePoints({}, current, 0), current);
}

TEST(LineChartGeometry, PathUsesTheTopSeventyPercent) {
    // Unit y is turned over and scaled to 70 of the 100 pixels: y = 0 lands at 70 and y = 1 at 0.
    const QSizeF size(200, 100);
    EXPECT_TRUE(linePath({}, size).isEmpty());

    // One point: the line shrinks to (0, 0.7 h); the fill is the triangle below.
    const QPainterPath one = linePath(renderPoints({{3, 3}}), size);
    EXPECT_EQ(one.currentPosition(), QPointF(0, 70));
    const QPainterPath fill = fillPath(one, size);
    // The fill reaches past the lower edge: y = 103 is inside it although the box is only 100
    // high.
    EXPECT_TRUE(fill.contains(QPointF(100, 103)));
    EXPECT_FALSE(fill.contains(QPointF(100, 60)));

    // A flat series draws a level line at 70 %.
    const QPainterPath flat = linePath(renderPoints({{0, 2}, {1, 2}, {2, 2}}), size);
    EXPECT_EQ(flat.boundingRect(), QRectF(0, 70, 200, 0));

    // Two points: one straight segment from bottom-left to the top.
    const QPainterPath two = linePath({{0, 0}, {1, 1}}, size);
    ASSERT_EQ(two.elementCount(), 2);
    EXPECT_EQ(QPointF(two.elementAt(0)), QPointF(0, 70));
    EXPECT_EQ(QPointF(two.elementAt(1)), QPointF(200, 0));

    // Three points: a curve through the midpoint, then a line to the end.
    const QPainterPath three = linePath({{0, 0}, {0.5, 1}, {1, 0}}, size);
    EXPECT_EQ(three.currentPosition(), QPointF(200, 70));
    // Smaller y is higher up. The midpoint between (0, 70) and (100, 0) lies at y = 35, so the
    // curve must rise at least that far, yet stay inside the box.
    EXPECT_LE(three.boundingRect().top(), 35.0 + 1e-9);
    EXPECT_GE(three.boundingRect().top(), 0.0);
}

TEST(DonutGeometryTest, StoredValuesAndRestingInterpolation) {
    const DonutChartData up(1000, Qt::red);
    const DonutChartData down(1000000, Qt::blue);
    // The constructor adds one to the value, which keeps a slice of 0 at 1, where a logarithm is
    // still defined.
    EXPECT_EQ(up.storedValue, 1001);
    EXPECT_EQ(up.toString(), QStringLiteral("DonutChartData{_value: 1001}"));
    EXPECT_EQ(DonutChartData(0, Qt::red), DonutChartData(0, Qt::red));
    EXPECT_FALSE(DonutChartData(0, Qt::red) == DonutChartData(0, Qt::blue));

    // At rest every slice carries its stored value plus one.
    const auto rest = interpolateDonut({up, down}, {up, down}, 1);
    ASSERT_EQ(rest.size(), 2);
    EXPECT_NEAR(rest[0].storedValue, 1002, 1e-6);
    // The tolerance is wider here because the rounding error of the way through the logarithm and
    // back grows with the value.
    EXPECT_NEAR(rest[1].storedValue, 1000002, 1e-3);
    EXPECT_EQ(rest[1].color, QColor(Qt::blue));
}

TEST(DonutGeometryTest, ValuesMoveOnALogScale) {
    EXPECT_EQ(logTransform(0.05), 0);
    // Above the small values that are cut to 0 the transform is log10(x) + 1, so 10 gives 2; the
    // inverse is 10^(x - 1), so 3 gives 100.
    EXPECT_DOUBLE_EQ(logTransform(10), 2);
    EXPECT_EQ(inverseLogTransform(0), 0);
    EXPECT_DOUBLE_EQ(inverseLogTransform(3), 100);
    // Halfway from 9 to 999 (stored 10 and 1000) is 100, not 505.
    const auto mid = interpolateDonut({DonutChartData(9, Qt::red)}, {DonutChartData(999, Qt::green)}, 0.5);
    // The stored 10 and 1000 transform to 2 and 4; their middle, 3, goes back to 100, and the
    // added one makes 101.
    EXPECT_NEAR(mid[0].storedValue, 101, 1e-9);
    // Colours are not blended: the new one applies already at half way.
    EXPECT_EQ(mid[0].color, QColor(Qt::green));
}

TEST(DonutGeometryTest, ANewSliceCountSwitchesAtOnce) {
    const QList<DonutChartData> two{DonutChartData(1, Qt::red), DonutChartData(2, Qt::red)};
    const QList<DonutChartData> three{DonutChartData(1, Qt::red), DonutChartData(2, Qt::red),
                                      DonutChartData(3, Qt::red)};
    // Slices are paired by index, so lists of different length are not blended. Even at progress 0
    // the result is the new list, with its stored values unchanged.
    EXPECT_EQ(interpolateDonut(two, three, 0), three);
    EXPECT_TRUE(interpolateDonut(two, {}, 0.5).isEmpty());
}

TEST(DonutGeometryTest, ArcsLeaveEqualGapsFromTwelveOClock) {
    const double sw = 10;
    const DonutGeometry g = donutGeometry({2, 2}, QSizeF(120, 100), sw);
    EXPECT_EQ(g.center, QPointF(60, 50));
    EXPECT_DOUBLE_EQ(g.diameter, 90);  // outer edge touches the shorter side
    // A chord as long as the stroke is wide spans 2 * asin(sw / diameter) on the ring, and the
    // factor 1.2 widens that. Here it comes to about 0.267 radians.
    const double gap = std::asin(sw / 90) * 2 * 1.2;
    EXPECT_DOUBLE_EQ(g.gap, gap);
    ASSERT_EQ(g.arcs.size(), 2);
    // Angles start at three o'clock, so -kPi / 2 is the top. The first arc begins half a gap after
    // it, which centres the gap between last and first arc on twelve o'clock.
    EXPECT_DOUBLE_EQ(g.arcs[0].start, gap / 2 - kPi / 2);
    EXPECT_DOUBLE_EQ(g.arcs[0].sweep, (2 * kPi - 2 * gap) / 2);
    EXPECT_DOUBLE_EQ(g.arcs[1].sweep, g.arcs[0].sweep);
    EXPECT_DOUBLE_EQ(g.arcs[1].start, g.arcs[0].start + g.arcs[0].sweep + gap);
    // Both arcs and both gaps make the full turn.
    EXPECT_NEAR(g.arcs[1].start + g.arcs[1].sweep + gap / 2, 3 * kPi / 2, 1e-12);
}

TEST(DonutGeometryTest, ZeroSlicesAreEqualAndSweepsFollowTheValues) {
    const auto zeros = interpolateDonut({DonutChartData(0, Qt::red), DonutChartData(0, Qt::blue)},
                                        {DonutChartData(0, Qt::red), DonutChartData(0, Qt::blue)}, 0);
    // A value of 0 is stored as 1 and leaves the interpolation as 2, so the sum is above zero and
    // two equal halves appear. Raw zeros would give no arcs.
    const DonutGeometry g = donutGeometry({zeros[0].storedValue, zeros[1].storedValue}, QSizeF(100, 100), 10);
    ASSERT_EQ(g.arcs.size(), 2);
    EXPECT_DOUBLE_EQ(g.arcs[0].sweep, g.arcs[1].sweep);

    const DonutGeometry skewed = donutGeometry({1002, 1000002}, QSizeF(100, 100), 10);
    EXPECT_NEAR(skewed.arcs[1].sweep / skewed.arcs[0].sweep, 1000002.0 / 1002.0, 1e-6);
}

TEST(DonutGeometryTest, NothingToDraw) {
    struct Case {
        const char *name;
        QList<double> values;
        QSizeF size;
    };
    // With a stroke of 10 a box of 100 has a ring diameter of 90 and gaps of about 0.267, so 40
    // slices would need 10.7 radians of gap, more than the 6.28 of a full turn. A box of 6 would
    // make the diameter negative, and one of 20 makes it 10, no more than the stroke.
    const Case cases[] = {
        {"no slices", {}, {100, 100}},
        {"sum not above zero", {0, 0}, {100, 100}},
        {"gaps take the whole turn", QList<double>(40, 1.0), {100, 100}},
        {"box smaller than the stroke", {1, 1}, {6, 6}},
        {"empty box", {1, 1}, {0, 0}},
        {"ring no wider than its stroke", {1, 1}, {20, 20}},
    };
    for (const auto &c : cases) EXPECT_TRUE(donutGeometry(c.values, c.size, 10).arcs.isEmpty()) << c.name;
}

}  // namespace
