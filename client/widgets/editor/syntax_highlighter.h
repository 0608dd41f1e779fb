#pragma once

// Colours a QTextDocument holding YAML, JSON or JavaScript. Above a size limit
// the document is left plain: highlighting a whole document before its first
// paint costs time in proportion to its size.

#include "enum/enums.h"

#include <QSyntaxHighlighter>

namespace editor {

// Characters above which a document is shown without colours. Colouring a
// subscription profile of 2 MB before it is laid out took about 0.3 s in a
// Release build (bench/widgets/editor_bench), 5 MB over 0.8 s: past the
// half second a page may take to open. A document that already has a layout
// costs far more per coloured line (BM_HighlightLaidOut): the page colours
// before it lays out, or this limit comes down.
inline constexpr qsizetype defaultHighlightLimit = 2 * 1024 * 1024;

class SyntaxHighlighter final : public QSyntaxHighlighter {
    Q_OBJECT
public:
    SyntaxHighlighter(QTextDocument *document, Language language, qsizetype sizeLimit = defaultHighlightLimit);
    ~SyntaxHighlighter() override;

    [[nodiscard]] Language language() const { return _language; }
    // Whether the document is small enough to be coloured.
    [[nodiscard]] bool active() const { return _active; }

protected:
    void highlightBlock(const QString &text) override;

private:
    void followSize();

    Language _language;
    qsizetype _sizeLimit;
    bool _active = true;
    // Ended first: the base's destructor clears the document's formats, which
    // reports a change of contents after this class is gone.
    QMetaObject::Connection _sizeWatch;
};

}  // namespace editor
