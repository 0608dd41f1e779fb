/*
 * Checks foldRanges on short YAML, JSON and JavaScript texts. Each table row holds a text and the
 * full list of ranges it must give, so a surplus, missing or reordered range fails the row. YAML
 * rows fold by indentation, the other two languages by brackets.
 */
#include "widgets/editor/fold_ranges.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using editor::FoldRange;

// One text and its expected folds; the name is printed when the row fails.
struct FoldCase {
    const char *name;
    Language language;
    const char *text;
    // Pairs of first and last line, both counted from 0 and both inside the fold, ordered by first
    // line.
    QList<FoldRange> ranges;
};

TEST(EditorFoldTest, RangesOfSamples) {
    const std::vector<FoldCase> cases{
        {"yaml: nested mappings and entries, blank and comment lines inside",
         Language::yaml,
         "proxies:\n"           // 0
         "  - name: a\n"        // 1
         "    type: ss\n"       // 2
         "\n"                   // 3
         "  - name: b\n"        // 4
         "# between\n"          // 5
         "rules:\n"             // 6
         "- DOMAIN,a,DIRECT\n"  // 7
         "- MATCH,DIRECT\n"     // 8
         "empty:\n",            // 9
         {{0, 4}, {1, 2}, {6, 8}}},
        {"yaml: deep nesting closes every level at once",
         Language::yaml,
         "a:\n"       // 0
         "  b:\n"     // 1
         "    c:\n"   // 2
         "      d\n"  // 3
         "e: 1",      // 4
         {{0, 3}, {1, 3}, {2, 3}}},
        {"yaml: block scalar body folds under its key",
         Language::yaml,
         "script: |\n"
         "  line one\n"
         "  line two\n"
         "mode: rule",
         {{0, 2}}},
        {"yaml: trailing blank lines stay out", Language::yaml, "a:\n  b: 1\n\n\n", {{0, 1}}},
        {"yaml: flat text has nothing to fold", Language::yaml, "a: 1\nb: 2\n", {}},
        {"yaml: a dedent below the first line's indent", Language::yaml, "  a:\n    b\nc:\n  d", {{0, 1}, {2, 3}}},
        {"json: nested, one range per opening line, brackets in strings ignored",
         Language::json,
         "{\n"                            // 0
         "  \"a\": [1,\n"                 // 1
         "    2],\n"                      // 2
         "  \"s\": \"{ not a block\",\n"  // 3
         "  \"o\": {\"x\": {\n"           // 4
         "    \"y\": 1}},\n"              // 5
         "  \"e\": {}\n"                  // 6
         "}",                             // 7
         {{0, 7}, {1, 2}, {4, 5}}},
        {"json: an unclosed inner bracket does not break the outer one",
         Language::json,
         "{\n  \"a\": [\n    1\n}",
         {{0, 3}}},
        {"json: a stray closer is ignored", Language::json, "]\n{\n}\n}", {{1, 2}}},
        {"json: never closed", Language::json, "{\n  \"a\": 1\n", {}},
        {"json: carriage returns", Language::json, "{\r\n  \"a\": 1\r\n}\r\n", {{0, 2}}},
        {"javascript: braces in comments and texts, including ones over lines",
         Language::javaScript,
         "function f() {\n"    // 0
         "  // }\n"            // 1
         "  const s = `}\n"    // 2
         "  {`;\n"             // 3
         "  /* {\n"            // 4
         "  */ return '}';\n"  // 5
         "}",                  // 6
         {{0, 6}}},
        {"javascript: parentheses do not fold", Language::javaScript, "f(\n  1\n)", {}},
    };
    // EXPECT rather than ASSERT, so one failing row does not keep the later ones from running.
    for (const FoldCase &c : cases)
        EXPECT_EQ(editor::foldRanges(c.language, QString::fromUtf8(c.text)), c.ranges) << c.name;
}

}  // namespace
