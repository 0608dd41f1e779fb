#include "widgets/editor/syntax_palette.h"

namespace editor {

QColor editorForeground() { return QColor(0x38, 0x3a, 0x42); }
QColor editorBackground() { return QColor(0xfa, 0xfa, 0xfa); }

QTextCharFormat formatFor(TokenKind kind) {
    QTextCharFormat format;
    switch (kind) {
    case TokenKind::key:
    case TokenKind::number:
    case TokenKind::anchor:
    case TokenKind::alias:
        format.setForeground(QColor(0x98, 0x68, 0x01));
        break;
    case TokenKind::string:
        format.setForeground(QColor(0x50, 0xa1, 0x4f));
        break;
    case TokenKind::literal:
        format.setForeground(QColor(0x01, 0x84, 0xbb));
        break;
    case TokenKind::comment:
        format.setForeground(QColor(0xa0, 0xa1, 0xa7));
        format.setFontItalic(true);
        break;
    case TokenKind::keyword:
        format.setForeground(QColor(0xa6, 0x26, 0xa4));
        break;
    case TokenKind::bracket:
        // Brackets keep the text's colour but carry a format of their own, so
        // matching-bracket marks can be laid over them.
        format.setForeground(editorForeground());
        break;
    }
    return format;
}

}  // namespace editor
