/*
 * Checks a grid that places children of different heights into equal columns, filling the lowest
 * free place first. getOrigin picks the place from the current column bottoms, and computeLayout
 * uses such places for the children in turn, taking a height either from a cell count or from a
 * measuring callback. The expected offsets can be worked out by following the column bottoms from
 * child to child.
 */
#include "widgets/grid_layout.h"

#include <gtest/gtest.h>

#include <limits>

using namespace grid;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Natural heights by child index.
auto heights(QList<double> list) {
    // An index beyond the list gives 0, so heights({}) serves tests in which the cell counts set
    // the heights. The width is ignored.
    return [list](int index, double) { return list.value(index); };
}

TEST(GridOrigin, LowestFreeRunLeftmostFirst) {
    struct Case {
        const char *name;
        QList<double> bottoms;
        int span;
        Origin expected;
    };
    // A span starts at the largest bottom among the columns it covers. For {100, 20, 60} and span
    // 2 the choices are 100 and 60, so it goes to column 1 at 60. A later column wins only if it
    // is more than one pixel higher up, which keeps rounding from moving children.
    const Case cases[] = {
        {"all level: leftmost", {0, 0, 0}, 1, {0, 0}},
        {"shortest column wins", {110, 60, 80}, 1, {1, 60}},
        {"within the tolerance the first stays", {50, 49.5, 70}, 1, {0, 50}},
        {"one pixel apart is still level", {50, 49, 70}, 1, {0, 50}},
        {"just beyond the tolerance moves", {50, 48.9999, 70}, 1, {1, 48.9999}},
        {"span 2 needs two free neighbours", {100, 20, 60}, 2, {1, 60}},
        {"span 2 over a step leaves a gap above", {30, 80, 10}, 2, {0, 80}},
        {"span of every column", {5, 40, 10}, 3, {0, 40}},
    };
    for (const auto &c : cases) EXPECT_EQ(getOrigin(c.bottoms, c.span), c.expected) << c.name;
}

TEST(GridLayout, ShortColumnTakesTheNextChild) {
    const Layout l = computeLayout(210, 2, 10, 10, {{}, {}, {}}, heights({100, 50, 70}));
    // The step from one column to the next, 110: a cell of 100 plus the gap of 10.
    const double b = (210 + 10) / 2.0;
    ASSERT_EQ(l.children.size(), 3);
    EXPECT_EQ(l.children[0].offset, QPointF(0, 0));
    EXPECT_EQ(l.children[1].offset, QPointF(b, 0));
    EXPECT_EQ(l.children[2].offset, QPointF(b, 60));
    EXPECT_EQ(l.children[0].size, QSizeF(100, 100));
    // The third child ends at 60 + 70 = 130, below the first one's 100. The gap after the last
    // child is not counted.
    EXPECT_EQ(l.contentSize, QSizeF(210, 130));
}

TEST(GridLayout, CellHeightsMakeSquareTiles) {
    // The colour preview: a two-row tile on the left, two small ones stacked right.
    const Layout l = computeLayout(72, 2, 0, 0, {{1, 2}, {1, 1}, {1, 1}}, heights({}));
    EXPECT_EQ(l.children[0].offset, QPointF(0, 0));
    EXPECT_EQ(l.children[0].size, QSizeF(36, 72));
    EXPECT_EQ(l.children[1].offset, QPointF(36, 0));
    EXPECT_EQ(l.children[2].offset, QPointF(36, 36));
    EXPECT_EQ(l.children[2].size, QSizeF(36, 36));
    EXPECT_EQ(l.contentSize.height(), 72);
}

TEST(GridLayout, EqualGapsGiveSquareCells) {
    // The step is (230 + 10) / 3 = 80 and a cell 70. Two columns span 70 + 10 + 70 = 150, so a gap
    // inside the span belongs to the child.
    const Layout l = computeLayout(230, 3, 10, 10, {{1, 1}, {2, 1}}, heights({}));
    EXPECT_EQ(l.children[0].size, QSizeF(70, 70));
    EXPECT_EQ(l.children[1].size, QSizeF(150, 70));
    EXPECT_EQ(l.children[1].offset, QPointF(80, 0));
}

TEST(GridLayout, SpanWiderThanTheGridIsCutDown) {
    const Layout l = computeLayout(100, 2, 0, 0, {{5, std::nullopt}}, heights({40}));
    EXPECT_EQ(l.children[0].size, QSizeF(100, 40));
    EXPECT_EQ(l.children[0].offset, QPointF(0, 0));
}

TEST(GridLayout, NaturalHeightIsAskedAtTheChildsWidth) {
    QList<double> widths;
    const auto measure = [&](int, double w) {
        widths.append(w);
        return 10.0;
    };
    (void)computeLayout(300, 3, 4, 6, {{}, {2, std::nullopt}, {1, 3}}, measure);
    ASSERT_EQ(widths.size(), 2);  // the cell-height child is not asked
    EXPECT_DOUBLE_EQ(widths[0], (300 - 2 * 6) / 3.0);
    // The last argument of the layout is the gap between columns, here 6; the 4 before it
    // separates rows and does not enter the width.
    EXPECT_DOUBLE_EQ(widths[1], 2 * (300 + 6) / 3.0 - 6);
}

TEST(GridLayout, EmptyGridIsOneGapShort) {
    const Layout l = computeLayout(100, 3, 8, 0, {}, heights({}));
    // The height is the lowest bottom minus one trailing gap. With no children that is 0 - 8, and
    // the result is not raised to 0.
    EXPECT_EQ(l.contentSize.height(), -8);
    EXPECT_TRUE(l.children.isEmpty());
}

TEST(GridLayout, CountBelowOneStillPlacesChildren) {
    const Layout l = computeLayout(100, 0, 0, 0, {{}, {}}, heights({10, 20}));
    // A count of 0 is treated as one column, so the second child lands under the first. A search
    // over no columns at all could have left the height infinite.
    EXPECT_EQ(l.children[1].offset, QPointF(0, 10));
    EXPECT_NE(l.contentSize.height(), kInf);
}

}  // namespace
