#pragma once

// The pieces of one line of configuration text that the editor colours, found
// without Qt Gui so the view's colours, the folding and the benchmarks share them.
// A line is read with the state the previous line ended in, since block
// scalars, block comments and template texts run over several lines.

#include "enum/enums.h"

#include <QList>
#include <QStringView>

namespace editor {

enum class TokenKind { key, string, number, literal, comment, anchor, alias, bracket, keyword };

struct Token {
    qsizetype start = 0;
    qsizetype length = 0;
    TokenKind kind = TokenKind::string;
    bool operator==(const Token &) const = default;
};

// The state a line starts in: `plainState` at the top of a text (and what a
// fresh block reports), another value only as a previous line's `endState`.
inline constexpr int plainState = -1;

struct LineScan {
    QList<Token> tokens;
    int endState = plainState;
};

// Tokens in order of their start, never overlapping.
[[nodiscard]] LineScan scanLine(Language language, QStringView line, int state = plainState);

}  // namespace editor
