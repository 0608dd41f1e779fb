// JavaScript, line by line. Block comments and template texts run over lines;
// their open state is the line's end state. Regular-expression literals are
// not told from division: a quote inside one may colour the rest of its line.

#include "widgets/editor/scan_parts.h"

#include <array>

namespace editor::detail {

namespace {

// Both states are positive, so neither can be mistaken for plainState, which is -1.
constexpr int inBlockComment = 1;
constexpr int inTemplate = 2;

bool isIdentifierStart(QChar c) { return c.isLetter() || c == u'_' || c == u'$'; }
bool isIdentifierPart(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }

bool isJsKeyword(QStringView word) {
    static constexpr std::array<QStringView, 38> words{
        u"async",    u"await",    u"break",  u"case",   u"catch",  u"class",      u"const",   u"continue",
        u"debugger", u"default",  u"delete", u"do",     u"else",   u"export",     u"extends", u"finally",
        u"for",      u"function", u"if",     u"import", u"in",     u"instanceof", u"let",     u"new",
        u"of",       u"return",   u"static", u"super",  u"switch", u"this",       u"throw",   u"try",
        u"typeof",   u"var",      u"void",   u"while",  u"with",   u"yield"};
    for (const QStringView w : words)
        if (word == w) return true;
    return false;
}

bool isJsLiteral(QStringView word) {
    return word == u"true" || word == u"false" || word == u"null" || word == u"undefined" || word == u"NaN" ||
           word == u"Infinity";
}

// The index after the closing backtick of a template text, or -1 when the line ends inside it.
qsizetype templateEnd(QStringView line, qsizetype p) {
    // A backslash takes the next character with it, so an escaped backtick does not close the
    // text. At the line's end this puts p one past the size, which the loop's test allows for.
    while (p < line.size()) {
        if (line[p] == u'\\') {
            p += 2;
            continue;
        }
        if (line[p] == u'`') return p + 1;
        ++p;
    }
    return -1;
}

}  // namespace

// First finishes what the previous line left open, then reads one token per turn from p. Each
// branch that goes round again moves p forward, so the loop ends on any input. endState stays
// plainState unless a comment or template text runs off the line.
LineScan scanJavaScript(QStringView line, int state) {
    LineScan scan;
    const qsizetype n = line.size();
    qsizetype p = 0;
    if (state == inBlockComment) {
        const qsizetype close = line.indexOf(u"*/");
        if (close < 0) {
            add(scan, 0, n, TokenKind::comment);
            scan.endState = inBlockComment;
            return scan;
        }
        // Code after the close starts with p above 0, so a name there is not taken for a key until
        // a "{" or a comma has been passed.
        add(scan, 0, close + 2, TokenKind::comment);
        p = close + 2;
    } else if (state == inTemplate) {
        const qsizetype end = templateEnd(line, 0);
        if (end < 0) {
            add(scan, 0, n, TokenKind::string);
            scan.endState = inTemplate;
            return scan;
        }
        add(scan, 0, end, TokenKind::string);
        p = end;
    }
    // A name or quoted text followed by a colon is a key only where an object's
    // member can start: at the line's start, after "{" or after ",".
    bool memberPosition = p == 0;
    while (true) {
        p = skipBlanks(line, p);
        if (p >= n) break;
        const QChar c = line[p];
        // At the last character this is a null QChar, which matches none of the tests below.
        const QChar next = p + 1 < n ? line[p + 1] : QChar();
        if (c == u'/' && next == u'/') {
            add(scan, p, n - p, TokenKind::comment);
            break;
        }
        if (c == u'/' && next == u'*') {
            const qsizetype close = line.indexOf(u"*/", p + 2);
            if (close < 0) {
                add(scan, p, n - p, TokenKind::comment);
                scan.endState = inBlockComment;
                break;
            }
            add(scan, p, close + 2 - p, TokenKind::comment);
            p = close + 2;
            continue;
        }
        if (c == u'`') {
            const qsizetype end = templateEnd(line, p + 1);
            if (end < 0) {
                add(scan, p, n - p, TokenKind::string);
                scan.endState = inTemplate;
                break;
            }
            add(scan, p, end - p, TokenKind::string);
            p = end;
            memberPosition = false;
            continue;
        }
        // A quote left open takes the rest of the line but sets no state, so the next line starts
        // plain.
        if (c == u'"' || c == u'\'') {
            const qsizetype end = quotedEnd(line, p, true);
            const bool key = memberPosition && colonFollows(line, end);
            add(scan, p, end - p, key ? TokenKind::key : TokenKind::string);
            p = end;
            memberPosition = false;
            continue;
        }
        if ((c >= u'0' && c <= u'9') || (c == u'.' && next >= u'0' && next <= u'9')) {
            const qsizetype end = numberEnd(line, p, true);
            // A number that runs into letters, such as 12px, gets no token. The letters are still
            // passed over below, or "px" would be read as a name of its own.
            if (end > p && (end == n || !isIdentifierPart(line[end]))) add(scan, p, end - p, TokenKind::number);
            p = end > p ? end : p + 1;
            while (p < n && isIdentifierPart(line[p])) ++p;
            memberPosition = false;
            continue;
        }
        if (isIdentifierStart(c)) {
            qsizetype end = p + 1;
            while (end < n && isIdentifierPart(line[end])) ++end;
            const QStringView word = line.mid(p, end - p);
            // After a dot a reserved word is only a property name: "a.default" gets no keyword
            // colour.
            const bool afterDot = p > 0 && line[p - 1] == u'.';
            // Keywords and literals are tested before keys, so "default" in "{ default: 1 }" is
            // coloured as a keyword although a colon follows.
            if (!afterDot && isJsKeyword(word)) add(scan, p, end - p, TokenKind::keyword);
            else if (!afterDot && isJsLiteral(word)) add(scan, p, end - p, TokenKind::literal);
            else if (memberPosition && colonFollows(line, end)) add(scan, p, end - p, TokenKind::key);
            p = end;
            memberPosition = false;
            continue;
        }
        if (c == u'(' || c == u')' || c == u'[' || c == u']' || c == u'{' || c == u'}') {
            add(scan, p, 1, TokenKind::bracket);
        }
        // Any other character ends the member position. In "{ a: b ? c : d }" the brace makes "a"
        // a key, while "c" also stands before a colon but comes after "?" and so stays uncoloured.
        memberPosition = c == u'{' || c == u',';
        ++p;
    }
    return scan;
}

}  // namespace editor::detail
