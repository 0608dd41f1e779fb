// Each case is a short text; the table gives the coloured pieces of its last
// line. The scanner must find exactly those pieces, the lines before feeding
// the last one their multi-line state.
#include "widgets/editor/syntax_palette.h"
#include "widgets/editor/syntax_scan.h"

#include <QColor>

#include <gtest/gtest.h>

#include <vector>

namespace {

using editor::Token;
using editor::TokenKind;
using K = TokenKind;

// A stretch of the line as it is written there, quotes and comment signs included, with the kind
// it must be given. Offsets are not stored; tokensOf works them out.
struct Piece {
    const char *text;
    TokenKind kind;
};

// The lines before the last one serve only to build up state; what they are coloured as is not
// compared.
struct HighlightCase {
    const char *name;
    Language language;
    const char *text;
    // Must be listed in the order they stand in the line. Text that is not listed, such as colons
    // and commas, must get no token at all, so an empty list means that nothing is coloured.
    std::vector<Piece> lastLine;
};

// The pieces located left to right in the line.
QList<Token> tokensOf(const QString &line, const std::vector<Piece> &pieces) {
    QList<Token> tokens;
    // Where the next search starts. For "mode: rule", "mode" is found at 0 and moves this to 4,
    // then "rule" is found at 6 and moves it to 10.
    qsizetype from = 0;
    for (const Piece &piece : pieces) {
        const QString text = QString::fromUtf8(piece.text);
        // Takes the first occurrence from there on, so a short piece must not also occur in
        // unlisted text ahead of its real place.
        const qsizetype at = line.indexOf(text, from);
        // ASSERT cannot be used here, since it returns without a value and this function returns a
        // list. After a miss the loop goes on with an offset of -1, so the comparison in the test
        // fails as well.
        EXPECT_GE(at, 0) << "piece not in line: " << piece.text;
        tokens.append(Token{at, text.size(), piece.kind});
        from = at + text.size();
    }
    return tokens;
}

// Scans the text line by line, as the state at the end of one line decides how the next is read,
// and returns the tokens of the last line.
QList<Token> scanLast(Language language, const QString &text) {
    // The first line starts outside any comment, template or block scalar.
    int state = editor::plainState;
    QList<Token> tokens;
    for (const QString &line : text.split(u'\n')) {
        const editor::LineScan scan = editor::scanLine(language, line, state);
        // Carries open constructs over the line break. After "s = `one" the next line starts
        // inside the template, so "two ${x}`" is a string up to the closing backtick. A blank line
        // has to pass the state on too, or the block scalar in "s: >-" would end before "two: 2".
        // In JSON an unterminated string is not carried over: the "1" below it is a number.
        state = scan.endState;
        // Replaced on each round, so only the last line's tokens are left after the loop.
        tokens = scan.tokens;
    }
    return tokens;
}

// Built on the first call and kept until the program ends, so the returned reference stays valid.
const std::vector<HighlightCase> &cases() {
    // Several rows come in pairs that mark a border: "12ab" is text while "0x1F" is a number,
    // "a#b" is text while a "#" after a blank starts a comment, and "name:" in an object literal
    // is a key while the "b :" of a conditional is not. When a scanner rule changes, both sides
    // need a row.
    static const std::vector<HighlightCase> all{
        // YAML
        {"plain key and value", Language::yaml, "mode: rule", {{"mode", K::key}, {"rule", K::string}}},
        {"entry with quoted value and comment",
         Language::yaml,
         "  - name: \"HK 01\"  # fast",
         {{"name", K::key}, {"\"HK 01\"", K::string}, {"# fast", K::comment}}},
        {"integer", Language::yaml, "port: 7890", {{"port", K::key}, {"7890", K::number}}},
        {"float with exponent", Language::yaml, "ratio: -1.5e3", {{"ratio", K::key}, {"-1.5e3", K::number}}},
        {"hexadecimal", Language::yaml, "mark: 0x1F", {{"mark", K::key}, {"0x1F", K::number}}},
        {"digits then letters are text", Language::yaml, "v: 12ab", {{"v", K::key}, {"12ab", K::string}}},
        {"booleans and null",
         Language::yaml,
         "{a: true, b: False, c: null, d: ~}",
         {{"{", K::bracket},
          {"a", K::key},
          {"true", K::literal},
          {"b", K::key},
          {"False", K::literal},
          {"c", K::key},
          {"null", K::literal},
          {"d", K::key},
          {"~", K::literal},
          {"}", K::bracket}}},
        {"colon inside an address is no key",
         Language::yaml,
         "url: http://a.example:80/p",
         {{"url", K::key}, {"http://a.example:80/p", K::string}}},
        {"hash without a blank before it is text", Language::yaml, "pw: a#b", {{"pw", K::key}, {"a#b", K::string}}},
        {"anchor", Language::yaml, "base: &defaults", {{"base", K::key}, {"&defaults", K::anchor}}},
        {"alias under a merge key", Language::yaml, "<<: *defaults", {{"<<", K::key}, {"*defaults", K::alias}}},
        {"flow sequence",
         Language::yaml,
         "ports: [80, 'x', {y: 1}]",
         {{"ports", K::key},
          {"[", K::bracket},
          {"80", K::number},
          {"'x'", K::string},
          {"{", K::bracket},
          {"y", K::key},
          {"1", K::number},
          {"}", K::bracket},
          {"]", K::bracket}}},
        {"quoted key", Language::yaml, "'a key': \"v\"", {{"'a key'", K::key}, {"\"v\"", K::string}}},
        {"doubled quote stays inside",
         Language::yaml,
         "k: 'it''s' # c",
         {{"k", K::key}, {"'it''s'", K::string}, {"# c", K::comment}}},
        {"document marker with comment", Language::yaml, "--- # doc", {{"# doc", K::comment}}},
        {"block scalar body is text", Language::yaml, "script: |\n  a: b # x\n  - c: [1]", {{"- c: [1]", K::string}}},
        {"blank line keeps the block scalar", Language::yaml, "s: >-\n  one\n\n  two: 2", {{"two: 2", K::string}}},
        {"block scalar ends at its key's indent",
         Language::yaml,
         "s: |\n  body\nnext: 1",
         {{"next", K::key}, {"1", K::number}}},
        {"block scalar of an entry", Language::yaml, "- |\n  x: 1", {{"x: 1", K::string}}},
        {"pipe inside a value opens nothing", Language::yaml, "a: x | y\nb: 1", {{"b", K::key}, {"1", K::number}}},
        // JSON
        {"member", Language::json, "  \"name\": \"a\\\"b\",", {{"\"name\"", K::key}, {"\"a\\\"b\"", K::string}}},
        {"object of every kind",
         Language::json,
         "{\"n\": -12.5e-3, \"t\": true, \"z\": null}",
         {{"{", K::bracket},
          {"\"n\"", K::key},
          {"-12.5e-3", K::number},
          {"\"t\"", K::key},
          {"true", K::literal},
          {"\"z\"", K::key},
          {"null", K::literal},
          {"}", K::bracket}}},
        {"brackets inside strings are text",
         Language::json,
         "\"a:{\": \"[x]\"",
         {{"\"a:{\"", K::key}, {"\"[x]\"", K::string}}},
        {"unterminated string runs to the end",
         Language::json,
         "[\"abc, 1",
         {{"[", K::bracket}, {"\"abc, 1", K::string}}},
        {"each line starts plain", Language::json, "\"open\n1", {{"1", K::number}}},
        // JavaScript
        {"declaration with comment",
         Language::javaScript,
         "const port = 0x1f; // note",
         {{"const", K::keyword}, {"0x1f", K::number}, {"// note", K::comment}}},
        {"escaped quote", Language::javaScript, "let s = 'it\\'s'", {{"let", K::keyword}, {"'it\\'s'", K::string}}},
        {"object literal",
         Language::javaScript,
         "return { name: \"a\", ok: false }",
         {{"return", K::keyword},
          {"{", K::bracket},
          {"name", K::key},
          {"\"a\"", K::string},
          {"ok", K::key},
          {"false", K::literal},
          {"}", K::bracket}}},
        {"conditional is no key", Language::javaScript, "a ? b : c", {}},
        {"member after a dot is no keyword", Language::javaScript, "o.default = 2n", {{"2n", K::number}}},
        {"call",
         Language::javaScript,
         "f(x[0])",
         {{"(", K::bracket}, {"[", K::bracket}, {"0", K::number}, {"]", K::bracket}, {")", K::bracket}}},
        {"block comment across lines",
         Language::javaScript,
         "x = 1 /* open\nstill */ y = 2",
         {{"still */", K::comment}, {"2", K::number}}},
        {"inside a block comment", Language::javaScript, "/*\n{ 'a' }", {{"{ 'a' }", K::comment}}},
        {"template across lines",
         Language::javaScript,
         "s = `one\ntwo ${x}` + 1",
         {{"two ${x}`", K::string}, {"1", K::number}}},
    };
    return all;
}

TEST(EditorHighlightTest, ScannerFindsThePiecesOfTheLastLine) {
    for (const HighlightCase &c : cases()) {
        const QString text = QString::fromUtf8(c.text);
        // section with -1 gives the text after the last line break, or the whole text if there is
        // none, which is the same line scanLast ends on. The lists are compared whole, so offset,
        // length, kind and order must all agree, and an extra token fails too.
        EXPECT_EQ(scanLast(c.language, text), tokensOf(text.section(u'\n', -1), c.lastLine)) << c.name;
    }
}

// Pins a sample of the colours, not one for each kind: changing one of the values below in the
// palette means changing it here as well.
TEST(EditorHighlightTest, PaletteIsTheFixedLightOne) {
    // QColor takes these values as red, green and blue and ignores the alpha byte, so the expected
    // colours are opaque.
    EXPECT_EQ(editor::editorForeground(), QColor(0x383a42));
    EXPECT_EQ(editor::editorBackground(), QColor(0xfafafa));
    // Comments are set apart by slant as well as by colour; the string format stands for the
    // upright ones.
    EXPECT_TRUE(editor::formatFor(K::comment).fontItalic());
    EXPECT_FALSE(editor::formatFor(K::string).fontItalic());
    EXPECT_EQ(editor::formatFor(K::string).foreground().color(), QColor(0x50a14f));
    EXPECT_EQ(editor::formatFor(K::literal).foreground().color(), QColor(0x0184bb));
}

}  // namespace
