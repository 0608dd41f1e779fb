/*
 * Checks the measurements of a segmented control: the size and place of its segments, which one a
 * pointer belongs to, and how the thumb moves. segmentRects yields the rectangles that the hit
 * tests and the thumb's bounds work on, with one-wide separators between segments. Two lookups
 * answer different questions: closestSegmentIndex always names a segment, while hitChild also
 * knows separators and misses. The thumb tests go from its resting place through the pressed shape
 * to a travel that is replaced midway.
 */
#include "widgets/segmented_geometry.h"

#include <gtest/gtest.h>

#include <limits>

using namespace segmented;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

struct WidthCase {
    const char *name;
    QList<double> contents;
    double minWidth;
    double maxWidth;
    double expected;
};

TEST(SegmentedGeometry, SegmentWidthFollowsTheConstraints) {
    // Separators are taken off before sharing the width: (301 - 1) / 2 = 150 and (302 - 2) / 3 =
    // 100. In loose widths the widest label gets 20 of padding, 50 + 20 = 70, but stays between
    // the equal shares of the minimum and the maximum, as in (101 - 1) / 2 = 50.
    const WidthCase cases[] = {
        {"tight width ignores the labels", {10, 80}, 301, 301, 150},
        {"tight width with three segments", {5, 5, 5}, 302, 302, 100},
        {"loose: widest label plus padding", {30, 50, 12}, 0, 1000, 70},
        {"loose but capped at an equal share", {300, 10}, 0, 201, 100},
        {"unbounded takes the widest label", {42, 7}, 0, kInf, 62},
        {"minimum wider than the labels", {10, 10}, 101, 500, 50},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(segmentWidth(c.contents, c.minWidth, c.maxWidth), c.expected) << c.name;
}

TEST(SegmentedGeometry, RowIsAtLeast28HighAndGrowsForAll) {
    EXPECT_EQ(rowHeight({15, 17}), 28);
    EXPECT_EQ(rowHeight({15, 40}), 40);
    EXPECT_EQ(rowHeight({}), 28);
}

TEST(SegmentedGeometry, SegmentsSitSideBySideWithOneWideGaps) {
    // Each segment starts 51 after the one before: its width of 50 plus the separator.
    const auto rects = segmentRects(3, 50, 28);
    ASSERT_EQ(rects.size(), 3);
    EXPECT_EQ(rects[0], QRectF(0, 0, 50, 28));
    EXPECT_EQ(rects[1], QRectF(51, 0, 50, 28));
    EXPECT_EQ(rects[2], QRectF(102, 0, 50, 28));
}

TEST(SegmentedGeometry, ClosestSegmentIndex) {
    const auto rects = segmentRects(3, 50, 28);  // 0..50, gap, 51..101, gap, 102..152
    const std::pair<double, int> cases[] = {
        {-20, 0},                                             // left of the row: the first
        {0, 0},    {25, 0},  {50, 0},                         // the right edge itself still belongs to the segment
        {50.5, 1},                                            // the gap after a segment: the next one
        {51, 1},   {101, 1}, {101.5, 2}, {152, 2}, {500, 2},  // past the end: the last
    };
    for (const auto &[dx, expected] : cases) EXPECT_EQ(closestSegmentIndex(rects, dx), expected) << "dx " << dx;
}

// Child numbers count separators too: 0 is the first segment, 1 the separator, 2 the second
// segment. Left and top edges belong to a child, right and bottom edges do not, so no point hits
// two children.
TEST(SegmentedGeometry, HitTestGivesRightEdgesToTheNextChild) {
    const auto rects = segmentRects(2, 50, 28);
    EXPECT_EQ(hitChild(rects, {0, 0}), 0);
    EXPECT_EQ(hitChild(rects, {49.9, 27.9}), 0);
    EXPECT_EQ(hitChild(rects, {50, 10}), 1);  // the separator
    EXPECT_EQ(hitChild(rects, {51, 10}), 2);
    EXPECT_EQ(hitChild(rects, {101, 10}), std::nullopt);
    EXPECT_EQ(hitChild(rects, {10, 28}), std::nullopt);
    EXPECT_EQ(hitChild(rects, {-0.1, 10}), std::nullopt);
}

TEST(SegmentedGeometry, LocationsAndMirroring) {
    EXPECT_EQ(locationOf(0, 3), Location::leftmost);
    EXPECT_EQ(locationOf(1, 3), Location::inbetween);
    EXPECT_EQ(locationOf(2, 3), Location::rightmost);
    EXPECT_EQ(mirrored(0, 3, false), 0);
    EXPECT_EQ(mirrored(0, 3, true), 2);
    // Mirroring maps index i to count - 1 - i, here 1 to 2 and back, so applying it twice gives
    // the start again.
    EXPECT_EQ(mirrored(mirrored(1, 4, true), 4, true), 1);
}

TEST(SegmentedGeometry, ThumbRestsOneBeyondItsSegmentAtFullHeight) {
    // One unit more on both sides: left 51 - 1 = 50 and width 50 + 2 = 52, which covers the
    // separators next to the segment.
    EXPECT_EQ(thumbTarget(QRectF(51, 0, 50, 28)), QRectF(50, 0, 52, 28));
}

TEST(SegmentedGeometry, PressedThumbKeepsTheOuterEdge) {
    const QRectF rect(0, 0, 100, 20);
    struct Case {
        Location location;
        QRectF expected;
    };
    // Scaling by 0.95 frees 5 of the width and 1 of the height. The height is always split evenly,
    // hence top 0.5, while the 5 go to the inner side at the ends and are halved only in between.
    const Case cases[] = {
        {Location::leftmost, QRectF(0, 0.5, 95, 19)},
        {Location::rightmost, QRectF(5, 0.5, 95, 19)},
        {Location::inbetween, QRectF(2.5, 0.5, 95, 19)},
    };
    for (const auto &c : cases) {
        const QRectF r = scaledThumb(rect, 0.95, c.location);
        EXPECT_NEAR(r.left(), c.expected.left(), 1e-9);
        EXPECT_NEAR(r.top(), c.expected.top(), 1e-9);
        EXPECT_NEAR(r.width(), c.expected.width(), 1e-9);
        EXPECT_NEAR(r.height(), c.expected.height(), 1e-9);
    }
    EXPECT_EQ(scaledThumb(rect, 1.0, Location::leftmost), rect);
}

TEST(SegmentedGeometry, TravelStartsInsideTheRowAtFullHeight) {
    const auto rects = segmentRects(2, 50, 28);
    EXPECT_EQ(moveThumbRectInBound(std::nullopt, rects), std::nullopt);
    // A pressed thumb (shorter) and one hanging over the left end.
    EXPECT_EQ(moveThumbRectInBound(QRectF(-10, 2, 60, 20), rects), QRectF(-1, 0, 51, 28));
    // Two segments end at 101, and the thumb may reach one beyond, to 102. The right edge is cut
    // from 140 to 102 while the left stays at 60, which leaves a width of 42. Top and height come
    // from the row, not from the thumb.
    EXPECT_EQ(moveThumbRectInBound(QRectF(60, 3, 80, 10), rects), QRectF(60, 0, 42, 28));
}

TEST(SegmentedGeometry, RetargetedTravelSpreadsOverTheRestOfTheSpring) {
    const ThumbTravel fresh{QRectF(0, 0, 10, 28), QRectF(100, 0, 10, 28), 0};
    EXPECT_EQ(fresh.at(0), fresh.begin);
    EXPECT_EQ(fresh.at(0.5).left(), 50);
    EXPECT_EQ(fresh.at(1), fresh.end);

    // Created at spring progress 0.6, so the remaining 0.4 carries the whole way. At 0.8 half of
    // it is done: left goes from 40 to 20 and width from 10 to 15.
    const ThumbTravel late{QRectF(40, 0, 10, 28), QRectF(0, 0, 20, 28), 0.6};
    EXPECT_EQ(late.at(0.6), late.begin);  // no jump at the moment of replacement
    EXPECT_EQ(late.at(0.3), late.begin);  // clamped below the start
    EXPECT_DOUBLE_EQ(late.at(0.8).left(), 20);
    EXPECT_DOUBLE_EQ(late.at(0.8).width(), 15);
    EXPECT_EQ(late.at(1), late.end);
}

TEST(SegmentedGeometry, DraggedTooFarIsMoreThan50OutsideTheControl) {
    const QSizeF size(200, 30);
    // The distance is measured to the nearest point of the control, and exactly 50 is still
    // allowed. Past a corner both axes count together: (-30, -40) is exactly 50 away, (-31, -41) a
    // little more.
    const std::pair<QPointF, bool> cases[] = {
        {{100, 15}, false}, {{-50, 15}, false},  {{-50.1, 15}, true},
        {{100, 80}, false}, {{100, 80.5}, true}, {{-30, -40}, false},  // 30² + 40² = 50²
        {{-31, -41}, true}, {{250, 30}, false},
    };
    for (const auto &[point, expected] : cases)
        EXPECT_EQ(hasDraggedTooFar(size, point), expected) << point.x() << "," << point.y();
}

}  // namespace
