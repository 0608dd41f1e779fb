// YAML, line by line. A line's end state is the indent of the line that opened
// a block scalar ("key: |", "- >-") while its indented body runs on, else plain.

#include "widgets/editor/scan_parts.h"

#include <array>

namespace editor::detail {

namespace {

bool isFlowIndicator(QChar c) { return c == u',' || c == u'[' || c == u']' || c == u'{' || c == u'}'; }

// A colon ends a plain key when a blank, the line's end or (inside a flow
// collection) a flow indicator follows: "http://a" stays one scalar.
bool keyColonAt(QStringView line, qsizetype p, bool inFlow) {
    if (line[p] != u':') return false;
    if (p + 1 >= line.size()) return true;
    const QChar next = line[p + 1];
    return isBlank(next) || (inFlow && isFlowIndicator(next));
}

// Returns the index of whatever stops an unquoted scalar, or the line's end. The stopping
// character is left unread, because the caller tells a key by finding the colon there.
qsizetype plainEnd(QStringView line, qsizetype p, bool inFlow) {
    const qsizetype n = line.size();
    for (qsizetype q = p; q < n; ++q) {
        const QChar c = line[q];
        if (keyColonAt(line, q, inFlow)) return q;
        // A hash starts a comment only after a blank: "a#b" is one scalar, while "a #b" stops at
        // 2.
        if (c == u'#' && q > p && isBlank(line[q - 1])) return q;
        if (inFlow && isFlowIndicator(c)) return q;
    }
    return n;
}

bool isYamlLiteral(QStringView s) {
    static constexpr std::array<QStringView, 10> words{u"true",  u"True", u"TRUE", u"false", u"False",
                                                       u"FALSE", u"null", u"Null", u"NULL",  u"~"};
    for (const QStringView w : words)
        if (s == w) return true;
    return false;
}

bool isYamlNumber(QStringView s) {
    if (s.isEmpty()) return false;
    qsizetype p = 0;
    if (s[0] == u'+' || s[0] == u'-') ++p;
    const QStringView body = s.mid(p);
    static constexpr std::array<QStringView, 6> specials{u".inf", u".Inf", u".INF", u".nan", u".NaN", u".NAN"};
    // A sign goes with infinity only: "-.inf" is a number, "-.nan" is not.
    for (const QStringView w : specials)
        if (body == w) return w.endsWith(u"inf", Qt::CaseInsensitive) || p == 0;
    // The prefixed forms take no sign and need at least one digit. "0x1F" and "0o17" pass; "0o18"
    // is refused at the 8.
    if (p == 0 && s.size() > 2 && s[0] == u'0' && (s[1] == u'x' || s[1] == u'o')) {
        const bool hex = s[1] == u'x';
        for (const QChar c : s.mid(2)) {
            const bool octal = c >= u'0' && c <= u'7';
            const bool hexDigit = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
            if (!(hex ? hexDigit : octal)) return false;
        }
        return true;
    }
    return numberEnd(body, 0, false) == body.size() && !body.isEmpty();
}

// "|", ">", with chomping and indent indicators, then nothing but a comment.
qsizetype blockScalarHeaderEnd(QStringView line, qsizetype p) {
    qsizetype q = p + 1;
    while (q < line.size() && (line[q] == u'+' || line[q] == u'-' || (line[q] >= u'1' && line[q] <= u'9'))) ++q;
    const qsizetype after = skipBlanks(line, q);
    // The result is where the indicators end, before any comment, so the main loop colours the
    // comment itself. Other text after the mark, as in "|abc", gives -1 and is read as a plain
    // scalar.
    if (after == line.size() || (line[after] == u'#' && after > q)) return q;
    return -1;
}

}  // namespace

LineScan scanYaml(QStringView line, int state) {
    LineScan scan;
    const qsizetype n = line.size();
    const qsizetype indent = skipBlanks(line, 0);
    // A block scalar opened on an unindented line has state 0, so 0 must count as running;
    // plainState is -1.
    if (state >= 0) {
        // The body of a block scalar: blank lines and lines deeper than its key belong to it.
        if (indent == n) {
            // An empty line has no indent to judge by, so it passes the state on and the scalar
            // may continue below it.
            scan.endState = state;
            return scan;
        }
        // With the opening line at indent 2, a line at 4 is body. A line at 2 ends the scalar and
        // falls through to be read as ordinary YAML, with endState back at plain.
        if (indent > state) {
            add(scan, indent, contentEnd(line) - indent, TokenKind::string);
            scan.endState = state;
            return scan;
        }
    }

    qsizetype p = indent;
    // Document markers count only in the first column, alone or before a blank. Without this step
    // the dashes would be coloured as a string.
    if (indent == 0 && (line.startsWith(u"---") || line.startsWith(u"...")) && (n == 3 || isBlank(line[3]))) p = 3;
    int flowDepth = 0;
    while (true) {
        p = skipBlanks(line, p);
        if (p >= n) break;
        const QChar c = line[p];
        const bool inFlow = flowDepth > 0;
        if (c == u'#' && (p == 0 || isBlank(line[p - 1]))) {
            add(scan, p, contentEnd(line) - p, TokenKind::comment);
            break;
        }
        // A dash or question mark is an indicator only before a blank or the line's end, so "-5"
        // goes on to be read as a number. Going round again handles nested entries such as "- -
        // a".
        if (!inFlow && (c == u'-' || c == u'?') && (p + 1 == n || isBlank(line[p + 1]))) {
            ++p;
            continue;
        }
        if (c == u'[' || c == u'{') {
            ++flowDepth;
            add(scan, p++, 1, TokenKind::bracket);
            continue;
        }
        if (c == u']' || c == u'}') {
            // A stray closing bracket must not take the depth below 0, or the next opening one
            // would only bring it back to 0 and its contents would be read as if outside a
            // collection.
            flowDepth = flowDepth > 0 ? flowDepth - 1 : 0;
            add(scan, p++, 1, TokenKind::bracket);
            continue;
        }
        // A key's colon is passed here without a token, the key itself having been added already.
        // Outside a flow collection a comma is ordinary text.
        if ((inFlow && c == u',') || c == u':') {
            ++p;
            continue;
        }
        if (c == u'&' || c == u'*' || c == u'!') {
            qsizetype end = p + 1;
            while (end < n && !isBlank(line[end]) && !isFlowIndicator(line[end])) ++end;
            // A tag is passed over uncoloured, and the value after it is read on the next turn.
            if (c != u'!') add(scan, p, end - p, c == u'&' ? TokenKind::anchor : TokenKind::alias);
            p = end;
            continue;
        }
        if (!inFlow && (c == u'|' || c == u'>')) {
            const qsizetype headerEnd = blockScalarHeaderEnd(line, p);
            if (headerEnd > 0) {
                // The state is the indent of the line, not the column of the mark: for "  - a: |"
                // it is 2, so lines indented by 3 or more are body. It stays set while the rest of
                // this line is read.
                scan.endState = int(indent);
                p = headerEnd;
                continue;
            }
        }
        if (c == u'"' || c == u'\'') {
            const qsizetype end = quotedEnd(line, p, c == u'"');
            const qsizetype after = skipBlanks(line, end);
            const bool key = after < n && keyColonAt(line, after, inFlow);
            add(scan, p, end - p, key ? TokenKind::key : TokenKind::string);
            p = end;
            continue;
        }
        const qsizetype end = plainEnd(line, p, inFlow);
        // The value is trimmed apart from end, which must keep pointing at the stopping character:
        // in "key : 1" the token ends at 3 and the colon is found at 4.
        qsizetype valueEnd = end;
        while (valueEnd > p && isBlank(line[valueEnd - 1])) --valueEnd;
        const QStringView value = line.mid(p, valueEnd - p);
        TokenKind kind = TokenKind::string;
        // The key test comes first, so "true: 1" colours "true" as a key and not as a literal.
        if (end < n && line[end] == u':') kind = TokenKind::key;
        else if (isYamlLiteral(value)) kind = TokenKind::literal;
        else if (isYamlNumber(value)) kind = TokenKind::number;
        add(scan, p, valueEnd - p, kind);
        p = end > p ? end : p + 1;
    }
    return scan;
}

}  // namespace editor::detail
