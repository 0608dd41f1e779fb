// Where an overflow popup lands for targets all over a window.
#include "widgets/popup_placement.h"

#include <gtest/gtest.h>

namespace {

struct PlacementCase {
    const char *name;
    QPointF anchor;  // the target's top-left corner
    QSizeF popup;
    QSizeF area;
    QPointF expected;
};

class PopupPlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PopupPlacementTest, Position) {
    const auto &c = GetParam();
    EXPECT_EQ(popupPosition(c.anchor, c.popup, c.area), c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Placement, PopupPlacementTest,
                         ::testing::Values(
                             // Right edge 48 right of the target's left edge, top 8 above it.
                             PlacementCase{"free", {400, 300}, {200, 150}, {760, 760}, {248, 292}},
                             PlacementCase{"near the left edge", {20, 300}, {200, 150}, {760, 760}, {0, 292}},
                             PlacementCase{"near the top edge", {400, 2}, {200, 150}, {760, 760}, {248, 0}},
                             // 16 stay free at the right and bottom edges.
                             PlacementCase{"near the right edge", {740, 300}, {200, 150}, {760, 760}, {544, 292}},
                             PlacementCase{"near the bottom edge", {400, 700}, {200, 150}, {760, 760}, {248, 594}},
                             PlacementCase{"exactly filling the room", {400, 300}, {744, 744}, {760, 760}, {0, 0}},
                             // Larger than the room: pinned to 0 instead of past the window's start.
                             PlacementCase{"wider than the room", {400, 300}, {750, 150}, {760, 760}, {0, 292}},
                             PlacementCase{"taller than the room", {400, 300}, {200, 900}, {760, 760}, {248, 0}},
                             PlacementCase{"larger than the whole area", {100, 100}, {900, 900}, {300, 200}, {0, 0}}),
                         [](const auto &info) {
                             std::string n = info.param.name;
                             for (char &ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

}  // namespace
