/*
 * Runs each text block through scanLine and turns the tokens into character formats. The end state
 * is stored as the block's state, which Qt hands to the next block and uses to go on recolouring
 * while states change. Each change of contents checks the size again, and crossing the limit
 * queues one full pass.
 */
#include "widgets/editor/syntax_highlighter.h"

#include "widgets/editor/syntax_palette.h"
#include "widgets/editor/syntax_scan.h"

#include <QTextDocument>

#include <array>

namespace editor {

namespace {
const QTextCharFormat &cachedFormat(TokenKind kind) {
    // Built once, on first use. The kinds' values serve as indices, so the array must have as many
    // places as TokenKind has kinds.
    static const std::array<QTextCharFormat, 9> formats = [] {
        std::array<QTextCharFormat, 9> all;
        for (int i = 0; i < int(all.size()); ++i) all[std::size_t(i)] = formatFor(TokenKind(i));
        return all;
    }();
    return formats[std::size_t(kind)];
}
}  // namespace

SyntaxHighlighter::SyntaxHighlighter(QTextDocument *document, Language language, qsizetype sizeLimit)
    : QSyntaxHighlighter(document), _language(language), _sizeLimit(sizeLimit) {
    _active = document->characterCount() <= _sizeLimit;
    _sizeWatch = connect(document, &QTextDocument::contentsChanged, this, &SyntaxHighlighter::followSize);
}

SyntaxHighlighter::~SyntaxHighlighter() { disconnect(_sizeWatch); }

void SyntaxHighlighter::followSize() {
    const bool fits = document()->characterCount() <= _sizeLimit;
    if (fits == _active) return;
    _active = fits;
    // Crossing the limit recolours (or clears) every block once, after the edit
    // that crossed it has been laid out.
    QMetaObject::invokeMethod(this, &QSyntaxHighlighter::rehighlight, Qt::QueuedConnection);
}

void SyntaxHighlighter::highlightBlock(const QString &text) {
    if (!_active) {
        // Replaces a state left from when the document was still being coloured.
        setCurrentBlockState(plainState);
        return;
    }
    const LineScan scan = scanLine(_language, text, previousBlockState());
    for (const Token &token : scan.tokens) setFormat(int(token.start), int(token.length), cachedFormat(token.kind));
    setCurrentBlockState(scan.endState);
}

}  // namespace editor
