#include "widgets/editor/hidden_lines.h"

#include <gtest/gtest.h>

namespace {

using editor::HiddenLines;

// Ten lines with folds that nest and touch: lines 2-4 and 3-5 overlap into
// 2-5, and 6 touches them, so 2-6 are hidden; 8 alone is hidden too.
// Shown: 0 1 7 9.
const HiddenLines sample({{3, 5}, {8, 8}, {2, 4}, {6, 6}});

TEST(EditorHiddenLinesTest, PlacesAmongTheShownLines) {
    EXPECT_EQ(sample.shownCount(10), 4);
    EXPECT_EQ(sample.shownCount(4), 2);  // a shorter text cuts the spans
    const struct {
        int index;
        int line;
    } places[] = {{0, 0}, {1, 1}, {2, 7}, {3, 9}};
    for (const auto &p : places) {
        SCOPED_TRACE(p.index);
        EXPECT_EQ(sample.lineAt(p.index), p.line);
        EXPECT_EQ(sample.indexOf(p.line), p.index);
    }
    // A hidden line takes the place of the shown line above it.
    EXPECT_EQ(sample.indexOf(4), 1);
    EXPECT_EQ(sample.indexOf(8), 2);
}

TEST(EditorHiddenLinesTest, StepsOverHiddenLines) {
    const struct {
        int line;
        int next;
        int previous;
        bool hidden;
    } steps[] = {
        {0, 1, -1, false}, {1, 7, 0, false}, {4, 7, 1, true}, {7, 9, 1, false}, {9, 10, 7, false},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.line);
        EXPECT_EQ(sample.next(s.line), s.next);
        EXPECT_EQ(sample.previous(s.line), s.previous);
        EXPECT_EQ(sample.hides(s.line), s.hidden);
    }
}

TEST(EditorHiddenLinesTest, NothingHiddenIsTheIdentity) {
    const HiddenLines none({{5, 4}});  // an empty span hides nothing
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(none.lineAt(3), 3);
    EXPECT_EQ(none.indexOf(3), 3);
    EXPECT_EQ(none.next(3), 4);
    EXPECT_EQ(none.shownCount(7), 7);
}

}  // namespace
