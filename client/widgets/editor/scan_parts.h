#pragma once

// Small readers the per-language scanners share.

#include "widgets/editor/syntax_scan.h"

namespace editor::detail {

inline bool isBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\r'; }

inline qsizetype skipBlanks(QStringView line, qsizetype p) {
    while (p < line.size() && isBlank(line[p])) ++p;
    return p;
}

// Where the line's text ends once trailing blanks (and a carriage return) are dropped.
inline qsizetype contentEnd(QStringView line) {
    qsizetype end = line.size();
    while (end > 0 && isBlank(line[end - 1])) --end;
    return end;
}

inline void add(LineScan &scan, qsizetype start, qsizetype length, TokenKind kind) {
    if (length > 0) scan.tokens.append(Token{start, length, kind});
}

// The index just after the closing quote of a quoted text opened at `open`, or
// the line's end when it is not closed there. Backslash escapes (JSON, JS,
// YAML's double quotes) or a doubled quote (YAML's single quotes).
qsizetype quotedEnd(QStringView line, qsizetype open, bool backslashEscapes);

// The end of a JSON or JavaScript number starting at `p`, or `p` when none starts there.
qsizetype numberEnd(QStringView line, qsizetype p, bool allowJsForms);

// Whether the next character after blanks is a colon that makes what came before a key.
bool colonFollows(QStringView line, qsizetype p);

LineScan scanYaml(QStringView line, int state);
LineScan scanJson(QStringView line, int state);
LineScan scanJavaScript(QStringView line, int state);

}  // namespace editor::detail
