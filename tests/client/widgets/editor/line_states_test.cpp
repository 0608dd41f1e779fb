#include "widgets/editor/line_states.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

using editor::LineStates;

// States are read only as far as asked, and an edit forgets only what
// follows it: a block scalar opened by an edit changes the lines below.
TEST(EditorLineStatesTest, ReadsOnlyWhatIsAskedAndForgetsFromAnEdit) {
    QStringList lines{QStringLiteral("a: 1"), QStringLiteral("b: 2"), QStringLiteral("  c: 3"), QStringLiteral("d: 4")};
    int reads = 0;
    const LineStates::LineText text = [&](int n) {
        ++reads;
        return lines.at(n);
    };
    LineStates states(Language::yaml);
    const int plainBeforeC = states.stateBefore(2, text);
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(states.known(), 2);
    EXPECT_EQ(states.stateBefore(1, text), states.stateBefore(2, text));
    EXPECT_EQ(reads, 2);  // known states are not read again

    // "b: |" opens a block scalar: line 2 is inside it now.
    lines[1] = QStringLiteral("b: |");
    states.forgetFrom(1);
    EXPECT_EQ(states.known(), 1);
    EXPECT_NE(states.stateBefore(2, text), plainBeforeC);
    EXPECT_EQ(editor::scanLine(Language::yaml, lines.at(2), states.stateBefore(2, text)).tokens.size(), 1);
    EXPECT_EQ(editor::scanLine(Language::yaml, lines.at(2), states.stateBefore(2, text)).tokens.first().kind,
              editor::TokenKind::string);
}

}  // namespace
