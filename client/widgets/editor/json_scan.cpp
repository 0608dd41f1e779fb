// JSON holds no text that spans lines: every line starts plain.

#include "widgets/editor/scan_parts.h"

namespace editor::detail {

// Each branch moves p forward by at least one character, so malformed text cannot stall the loop.
// The incoming state is ignored and endState is left plain: an unclosed quote colours up to its
// own line's end and no further.
LineScan scanJson(QStringView line, int) {
    LineScan scan;
    const qsizetype n = line.size();
    qsizetype p = 0;
    while (true) {
        p = skipBlanks(line, p);
        if (p >= n) break;
        const QChar c = line[p];
        if (c == u'"') {
            const qsizetype end = quotedEnd(line, p, true);
            add(scan, p, end - p, colonFollows(line, end) ? TokenKind::key : TokenKind::string);
            p = end;
        } else if (c == u'{' || c == u'}' || c == u'[' || c == u']') {
            add(scan, p++, 1, TokenKind::bracket);
        } else if (c == u'-' || (c >= u'0' && c <= u'9')) {
            const qsizetype end = numberEnd(line, p, false);
            add(scan, p, end - p, TokenKind::number);
            // For a lone "-" numberEnd returns p: add drops the empty token and p steps over the
            // sign.
            p = end > p ? end : p + 1;
        } else if (c.isLetter()) {
            qsizetype end = p;
            while (end < n && line[end].isLetterOrNumber()) ++end;
            const QStringView word = line.mid(p, end - p);
            // Other words are passed whole without a token, so "nulls" is not partly coloured.
            if (word == u"true" || word == u"false" || word == u"null") add(scan, p, end - p, TokenKind::literal);
            p = end;
        } else {
            ++p;
        }
    }
    return scan;
}

}  // namespace editor::detail
