/*
 * Exercises the editor's text search on plain strings, with no widget involved. findMatches has to
 * return the offset and length of each hit, or an error for a pattern that cannot be compiled, and
 * stepMatch has to move an index through a number of matches. The query and step cases are table
 * rows run by a loop, and a failing check prints the row's name or values.
 */
#include "widgets/editor/find_matches.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using editor::FindOptions;
using editor::FindStep;
using editor::TextMatch;

// The order is case first, pattern second; both are plain bools, so a swapped pair in a table row
// would still compile.
FindOptions options(bool caseSensitive, bool regularExpression) {
    FindOptions o;
    o.caseSensitive = caseSensitive;
    o.regularExpression = regularExpression;
    return o;
}

TEST(EditorFindTest, MatchesOfQueries) {
    // Offsets run over the whole text, line breaks included: the lines start at 0, 26 and 37. So
    // "^\s*beta$" gives {37, 6}, two blanks plus "beta", which also shows that ^ matches after a
    // line break and not just at offset 0.
    const QString text = QStringLiteral("Alpha beta ALPHA alphabet\nbeta: a.*b\n  beta");
    struct FindCase {
        const char *name;
        const char *query;
        FindOptions options;
        QList<TextMatch> matches;
    };
    const std::vector<FindCase> cases{
        {"any case", "alpha", options(false, false), {{0, 5}, {11, 5}, {17, 5}}},
        {"exact case", "alpha", options(true, false), {{17, 5}}},
        {"plain text takes pattern signs literally", "a.*b", options(false, false), {{32, 4}}},
        {"pattern", "al\\w+", options(true, true), {{17, 8}}},
        {"pattern in any case", "^alpha", options(false, true), {{0, 5}}},
        {"line starts and ends", "^\\s*beta$", options(true, true), {{37, 6}}},
        {"empty matches are skipped", "x*", options(false, true), {}},
        {"empty query", "", options(false, false), {}},
        {"no match", "gamma", options(false, false), {}},
    };
    for (const auto &c : cases) {
        const auto found = editor::findMatches(text, QString::fromUtf8(c.query), c.options);
        // Stops the test here, so that value() is not read from a failed result.
        ASSERT_TRUE(found.ok()) << c.name << ": " << found.error().toStdString();
        EXPECT_EQ(found.value(), c.matches) << c.name;
    }
}

TEST(EditorFindTest, MatchesDoNotOverlap) {
    for (const bool regularExpression : {false, true}) {
        const auto found =
            editor::findMatches(QStringLiteral("aaaaa"), QStringLiteral("aa"), options(true, regularExpression));
        ASSERT_TRUE(found.ok());
        // The search goes on behind each hit: 0-1, then 2-3, and the single "a" left at 4 is too
        // short. The parentheses keep the macro from splitting the braced list at its commas.
        EXPECT_EQ(found.value(), (QList<TextMatch>{{0, 2}, {2, 2}})) << regularExpression;
    }
}

TEST(EditorFindTest, InvalidPatternIsAnErrorNotAThrow) {
    // An unclosed group, an unclosed class and a repeat whose lower bound exceeds its upper one.
    for (const char *query : {"(", "[a-", "a{2,1}"}) {
        const auto found = editor::findMatches(QStringLiteral("(a"), QString::fromUtf8(query), options(false, true));
        EXPECT_TRUE(found.isError()) << query;
        EXPECT_FALSE(found.error().isEmpty()) << query;
    }
    // The same text searched plainly is fine.
    const auto plain = editor::findMatches(QStringLiteral("(a"), QStringLiteral("("), options(false, false));
    ASSERT_TRUE(plain.ok());
    EXPECT_EQ(plain.value(), (QList<TextMatch>{{0, 1}}));
}

TEST(EditorFindTest, StepsWrapAround) {
    struct StepCase {
        // -1 means no match is current: next then goes to the first match and previous to the
        // last. With a count of 0 the result is -1 in both directions, and an index past the end,
        // 5 of 3, steps on to 0.
        int current;
        int count;
        FindStep step;
        int expected;
    };
    const std::vector<StepCase> cases{
        {0, 3, FindStep::next, 1},       {2, 3, FindStep::next, 0}, {0, 3, FindStep::previous, 2},
        {1, 3, FindStep::previous, 0},   {0, 1, FindStep::next, 0}, {-1, 3, FindStep::next, 0},
        {-1, 3, FindStep::previous, 2},  {5, 3, FindStep::next, 0}, {0, 0, FindStep::next, -1},
        {-1, 0, FindStep::previous, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(editor::stepMatch(c.current, c.count, c.step), c.expected)
            << c.current << " of " << c.count << (c.step == FindStep::next ? " next" : " previous");
}

}  // namespace
