/*
 * Passes a line to its language's scanner and holds the readers of quotes, numbers and colons that
 * scanners share. The quote and number readers return the index just after the piece, so a caller
 * gets a token's length by subtracting its start.
 */
#include "widgets/editor/syntax_scan.h"

#include "widgets/editor/scan_parts.h"

namespace editor {

namespace detail {

qsizetype quotedEnd(QStringView line, qsizetype open, bool backslashEscapes) {
    const QChar quote = line[open];
    qsizetype p = open + 1;
    while (p < line.size()) {
        const QChar c = line[p];
        if (backslashEscapes && c == u'\\') {
            // The escaped character is skipped unread. p may then lie past the line, which is why
            // the fall-through returns the size and not p.
            p += 2;
            continue;
        }
        if (c == quote) {
            // In 'it''s' the doubled quote is stepped over as a pair; a quote with no twin closes
            // the text.
            if (!backslashEscapes && p + 1 < line.size() && line[p + 1] == quote) {
                p += 2;
                continue;
            }
            return p + 1;
        }
        ++p;
    }
    return line.size();
}

namespace {
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool isHexDigit(QChar c) { return isDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }
qsizetype digitsEnd(QStringView line, qsizetype p, bool allowSeparators) {
    while (p < line.size() && (isDigit(line[p]) || (allowSeparators && line[p] == u'_'))) ++p;
    return p;
}
}  // namespace

qsizetype numberEnd(QStringView line, qsizetype p, bool allowJsForms) {
    const qsizetype begin = p;
    const qsizetype n = line.size();
    if (!allowJsForms && p < n && line[p] == u'-') ++p;
    if (allowJsForms && p + 1 < n && line[p] == u'0' && QStringView(u"xXoObB").contains(line[p + 1])) {
        qsizetype q = p + 2;
        while (q < n && (isHexDigit(line[q]) || line[q] == u'_')) ++q;
        // A bare "0x" is no number, and returning the start tells the caller so.
        if (q == p + 2) return begin;
        if (q < n && line[q] == u'n') ++q;
        return q;
    }
    const qsizetype whole = digitsEnd(line, p, allowJsForms);
    qsizetype q = whole;
    if (q < n && line[q] == u'.') q = digitsEnd(line, q + 1, allowJsForms);
    // At least one digit is needed: "-" and "." return the start, while "5." and ".5" pass.
    if (q == p || (q == p + 1 && line[p] == u'.')) return begin;
    if (q < n && (line[q] == u'e' || line[q] == u'E')) {
        qsizetype e = q + 1;
        if (e < n && (line[e] == u'+' || line[e] == u'-')) ++e;
        const qsizetype exponent = digitsEnd(line, e, allowJsForms);
        // The "e" belongs to the number only when digits follow: "1e5" ends at 3, but "1e+" ends
        // at 1.
        if (exponent > e) q = exponent;
    }
    // q still equals whole only without a fraction or exponent, so "10n" takes its suffix and
    // "1.5n" stops before it.
    if (allowJsForms && q == whole && q < n && line[q] == u'n') ++q;
    return q;
}

bool colonFollows(QStringView line, qsizetype p) {
    p = skipBlanks(line, p);
    return p < line.size() && line[p] == u':';
}

}  // namespace detail

LineScan scanLine(Language language, QStringView line, int state) {
    switch (language) {
    case Language::yaml:
        return detail::scanYaml(line, state);
    case Language::json:
        return detail::scanJson(line, state);
    case Language::javaScript:
        return detail::scanJavaScript(line, state);
    }
    return {};
}

}  // namespace editor
