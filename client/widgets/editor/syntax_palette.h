#pragma once

// The editor's fixed light palette: the same colours whether the application
// is light or dark, so configuration text always reads alike.

#include "widgets/editor/syntax_scan.h"

#include <QColor>
#include <QTextCharFormat>

namespace editor {

[[nodiscard]] QColor editorForeground();
[[nodiscard]] QColor editorBackground();
[[nodiscard]] QTextCharFormat formatFor(TokenKind kind);

}  // namespace editor
