#include "pages/editor/code_view.h"

#include "widgets/editor/syntax_palette.h"
#include "widgets/editor/syntax_scan.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QTextLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// The document needs a layout before it reports what an edit changed, but the
// view lays out the lines on screen itself: this one measures nothing, so
// an edit costs nothing in proportion to the text.
class UnmeasuredLayout final : public QAbstractTextDocumentLayout {
public:
    using QAbstractTextDocumentLayout::QAbstractTextDocumentLayout;
    void draw(QPainter *, const PaintContext &) override {}
    int hitTest(const QPointF &, Qt::HitTestAccuracy) const override { return -1; }
    int pageCount() const override { return 1; }
    QSizeF documentSize() const override { return {}; }
    QRectF frameBoundingRect(QTextFrame *) const override { return {}; }
    QRectF blockBoundingRect(const QTextBlock &) const override { return {}; }

protected:
    void documentChanged(int, int, int) override {}
};

QTextLayout::FormatRange backgroundRange(qsizetype start, qsizetype length, const QColor &color) {
    QTextLayout::FormatRange range;
    range.start = int(start);
    range.length = int(length);
    range.format.setBackground(color);
    return range;
}

}  // namespace

CodeView::CodeView(QQuickItem *parent) : QQuickPaintedItem(parent), _cursor(&_document) {
    // The document owns its layout and deletes it with itself.
    auto layout = std::make_unique<UnmeasuredLayout>(&_document);
    _document.setDocumentLayout(layout.release());
    _document.setUndoRedoEnabled(true);
    _font.setFamily(QStringLiteral("JetBrains Mono"));
    setFlag(ItemAcceptsInputMethod);
    setAcceptedMouseButtons(Qt::LeftButton | Qt::RightButton);
    setActiveFocusOnTab(true);
    connect(&_document, &QTextDocument::contentsChange, this, &CodeView::documentChanged);
    connect(&_document, &QTextDocument::undoAvailable, this, &CodeView::undoChanged);
    connect(&_document, &QTextDocument::redoAvailable, this, &CodeView::undoChanged);
    connect(this, &CodeView::rowsChanged, this, [this] { update(); });
    connect(this, &CodeView::appearanceChanged, this, [this] {
        update();
        Q_EMIT rowsChanged();
    });
}

CodeView::~CodeView() { disconnect(&_document, nullptr, this, nullptr); }

void CodeView::setText(const QString &text) {
    _folds.clear();
    _hidden = {};
    _states.forgetFrom(0);
    _topLineNumber = 0;
    _topRow = 0;
    _document.setPlainText(text);
    _cursor = QTextCursor(&_document);
    Q_EMIT textReplaced();
    Q_EMIT foldsChanged();
    Q_EMIT selectionChanged();
    Q_EMIT rowsChanged();
}

QString CodeView::language() const { return pelko::enumName(_states.language()); }

void CodeView::setLanguage(const QString &name) {
    const auto parsed = pelko::enumFromName<Language>(name);
    if (!parsed || *parsed == _states.language()) return;
    _states.setLanguage(*parsed);
    update();
    Q_EMIT languageChanged();
}

bool CodeView::highlighted() const { return _document.characterCount() <= kColourLimit; }

void CodeView::setReadOnly(bool on) {
    if (on == _readOnly) return;
    _readOnly = on;
    setFlag(ItemAcceptsInputMethod, !on);
    // A read-only text takes no keyboard: selection and copy go by the pointer.
    setActiveFocusOnTab(!on);
    update();
    Q_EMIT readOnlyChanged();
    Q_EMIT cursorVisibleChanged();
}

void CodeView::setFont(const QFont &font) {
    if (font == _font) return;
    _font = font;
    Q_EMIT appearanceChanged();
}

void CodeView::setColor(const QColor &color) {
    if (color == _color) return;
    _color = color;
    Q_EMIT appearanceChanged();
}

void CodeView::setSelectionColor(const QColor &color) {
    if (color == _selectionColor) return;
    _selectionColor = color;
    Q_EMIT appearanceChanged();
}

void CodeView::setCurrentMatchColor(const QColor &color) {
    if (color == _currentMatchColor) return;
    _currentMatchColor = color;
    Q_EMIT appearanceChanged();
}

void CodeView::setMatchColor(const QColor &color) {
    if (color == _matchColor) return;
    _matchColor = color;
    Q_EMIT appearanceChanged();
}

void CodeView::setTopPadding(qreal padding) {
    if (qFuzzyCompare(padding + 1, _topPadding + 1)) return;
    _topPadding = padding;
    Q_EMIT appearanceChanged();
}

void CodeView::setLeftPadding(qreal padding) {
    if (qFuzzyCompare(padding + 1, _leftPadding + 1)) return;
    _leftPadding = padding;
    Q_EMIT appearanceChanged();
}

void CodeView::setShowMatches(bool on) {
    if (on == _showMatches) return;
    _showMatches = on;
    Q_EMIT appearanceChanged();
}

void CodeView::setMatches(QList<editor::TextMatch> matches) {
    _matches = std::move(matches);
    if (_showMatches) update();
}

void CodeView::setCursorPosition(int position) {
    _cursor.setPosition(std::clamp(position, 0, length()));
    afterCursorMove();
}

QString CodeView::selectedText() const {
    QString text = _cursor.selectedText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text;
}

bool CodeView::allSelected() const {
    return _cursor.hasSelection() && _cursor.selectionStart() == 0 && _cursor.selectionEnd() == length();
}

// Geometry ---------------------------------------------------------------

qreal CodeView::lineHeight() const { return std::ceil(QFontMetricsF(_font).height()); }

qreal CodeView::textWidth() const { return std::max<qreal>(1, width() - _leftPadding); }

int CodeView::rowCapacity() const { return std::max(1, int(std::floor((height() - _topPadding) / lineHeight()))); }

qreal CodeView::pageLines() const { return std::max<qreal>(1, (height() - _topPadding) / lineHeight()); }

int CodeView::shownLineCount() const { return _hidden.shownCount(_document.blockCount()); }

int CodeView::topLine() const { return _hidden.indexOf(_topLineNumber); }

void CodeView::setTopLine(int index) {
    const int last = std::max(0, shownLineCount() - int(std::floor(pageLines())));
    const int line = _hidden.lineAt(std::clamp(index, 0, last));
    if (line == _topLineNumber && _topRow == 0) return;
    _topLineNumber = line;
    _topRow = 0;
    Q_EMIT rowsChanged();
}

QTextBlock CodeView::nextShown(const QTextBlock &block) const {
    if (_hidden.isEmpty()) return block.next();
    return _document.findBlockByNumber(_hidden.next(block.blockNumber()));
}

std::unique_ptr<QTextLayout> CodeView::layoutOf(const QTextBlock &block) {
    const QString text = block.text();
    auto layout = std::make_unique<QTextLayout>(text, _font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAnywhere);
    option.setTextDirection(Qt::LeftToRight);
    option.setTabStopDistance(4 * QFontMetricsF(_font).horizontalAdvance(u' '));
    layout->setTextOption(option);
    if (highlighted()) {
        const int state =
            _states.stateBefore(block.blockNumber(), [this](int n) { return _document.findBlockByNumber(n).text(); });
        const editor::LineScan scan = editor::scanLine(_states.language(), text, state);
        QList<QTextLayout::FormatRange> ranges;
        ranges.reserve(scan.tokens.size());
        for (const editor::Token &token : scan.tokens)
            ranges.append({int(token.start), int(token.length), editor::formatFor(token.kind)});
        layout->setFormats(ranges);
    }
    const qreal lh = lineHeight();
    layout->beginLayout();
    for (qreal y = 0;; y += lh) {
        QTextLine line = layout->createLine();
        if (!line.isValid()) break;
        line.setLineWidth(textWidth());
        line.setPosition(QPointF(0, y));
    }
    layout->endLayout();
    return layout;
}

int CodeView::rowsOf(const QTextBlock &block) {
    // A short line cannot wrap: no layout needed.
    const qreal advance = QFontMetricsF(_font).averageCharWidth();
    if ((block.length() + 1) * advance * 2 < textWidth()) return 1;
    return std::max(1, layoutOf(block)->lineCount());
}

QList<CodeView::Row> CodeView::visibleRows() {
    QList<Row> rows;
    const qreal lh = lineHeight();
    qreal y = _topPadding - _topRow * lh;
    for (QTextBlock block = _document.findBlockByNumber(_topLineNumber); block.isValid() && y < height();
         block = nextShown(block)) {
        rows.append({block.blockNumber(), y, lh, isFolded(block.blockNumber())});
        y += rowsOf(block) * lh;
    }
    return rows;
}

QRectF CodeView::positionToRectangle(int position) {
    const QTextBlock target = _document.findBlock(position);
    const qreal lh = lineHeight();
    qreal y = _topPadding - _topRow * lh;
    for (QTextBlock block = _document.findBlockByNumber(_topLineNumber); block.isValid() && y < height();
         block = nextShown(block)) {
        const auto layout = layoutOf(block);
        if (block == target) {
            const int inBlock = position - block.position();
            const QTextLine line = layout->lineForTextPosition(inBlock);
            if (!line.isValid()) return {};
            return {_leftPadding + line.cursorToX(inBlock), y + line.lineNumber() * lh, 1, lh};
        }
        y += layout->lineCount() * lh;
    }
    return {};
}

int CodeView::positionAt(qreal x, qreal y) {
    const qreal lh = lineHeight();
    qreal top = _topPadding - _topRow * lh;
    QTextBlock block = _document.findBlockByNumber(_topLineNumber);
    QTextBlock last = block;
    for (; block.isValid(); block = nextShown(block)) {
        const auto layout = layoutOf(block);
        const qreal bottom = top + layout->lineCount() * lh;
        if (y < bottom || top >= height()) {
            const int row = std::clamp(int(std::floor((y - top) / lh)),
                                       _topLineNumber == block.blockNumber() ? _topRow : 0, layout->lineCount() - 1);
            return block.position() + layout->lineAt(row).xToCursor(x - _leftPadding);
        }
        top = bottom;
        last = block;
    }
    return last.position() + last.length() - 1;
}

// Scrolling ---------------------------------------------------------------

int CodeView::scrollRows(int rows) {
    int moved = 0;
    if (rows > 0) {
        // Rows below the top row, found once: the last row stops at the bottom.
        int below = -_topRow;
        for (QTextBlock b = _document.findBlockByNumber(_topLineNumber); b.isValid() && below < rowCapacity() + rows;
             b = nextShown(b))
            below += rowsOf(b);
        int room = std::max(0, below - rowCapacity());
        while (moved < rows && room > 0) {
            const QTextBlock top = _document.findBlockByNumber(_topLineNumber);
            if (_topRow + 1 < rowsOf(top)) {
                ++_topRow;
            } else {
                const QTextBlock next = nextShown(top);
                if (!next.isValid()) break;
                _topLineNumber = next.blockNumber();
                _topRow = 0;
            }
            ++moved;
            --room;
        }
    } else {
        while (moved > rows) {
            if (_topRow > 0) {
                --_topRow;
            } else {
                const int previous = _hidden.previous(_topLineNumber);
                if (previous < 0) break;
                _topLineNumber = previous;
                _topRow = rowsOf(_document.findBlockByNumber(previous)) - 1;
            }
            --moved;
        }
    }
    if (moved != 0) Q_EMIT rowsChanged();
    return moved;
}

void CodeView::ensureCursorVisible() {
    const QTextBlock block = _cursor.block();
    const int line = block.blockNumber();
    if (_hidden.hides(line)) openFoldsAround(line);
    const auto layout = layoutOf(block);
    const QTextLine caretLine = layout->lineForTextPosition(_cursor.positionInBlock());
    const int row = caretLine.isValid() ? caretLine.lineNumber() : 0;
    const int capacity = rowCapacity();
    if (line < _topLineNumber || (line == _topLineNumber && row < _topRow)) {
        if (_hidden.indexOf(_topLineNumber) - _hidden.indexOf(line) > capacity) {
            // Far above: the line a third down the view.
            _topLineNumber = line;
            _topRow = row;
            scrollRows(-capacity / 3);
        } else {
            _topLineNumber = line;
            _topRow = row;
        }
        Q_EMIT rowsChanged();
        return;
    }
    if (_hidden.indexOf(line) - _hidden.indexOf(_topLineNumber) > capacity) {
        // Far below: the same, without walking every line between.
        _topLineNumber = line;
        _topRow = row;
        scrollRows(-capacity / 3);
        Q_EMIT rowsChanged();
        return;
    }
    int rowsAbove = -_topRow;
    for (QTextBlock b = _document.findBlockByNumber(_topLineNumber); b.isValid() && b != block; b = nextShown(b))
        rowsAbove += rowsOf(b);
    const int over = rowsAbove + row + 1 - capacity;
    if (over > 0) scrollRows(over);
}

// Folding ---------------------------------------------------------------

void CodeView::toggleFold(int first, int last) {
    for (qsizetype i = 0; i < _folds.size(); ++i) {
        if (_folds.at(i).first.blockNumber() == first) {
            _folds.removeAt(i);
            hiddenChanged();
            return;
        }
    }
    if (last <= first || last >= _document.blockCount()) return;
    _folds.append({QTextCursor(_document.findBlockByNumber(first)), QTextCursor(_document.findBlockByNumber(last))});
    hiddenChanged();
    // The caret does not stay inside what it can no longer show.
    const int caretLine = _cursor.blockNumber();
    if (caretLine > first && caretLine <= last) {
        const QTextBlock head = _document.findBlockByNumber(first);
        _cursor.setPosition(head.position() + head.length() - 1);
        Q_EMIT selectionChanged();
    }
}

bool CodeView::isFolded(int line) const {
    return std::any_of(_folds.cbegin(), _folds.cend(), [line](const Fold &f) { return f.first.blockNumber() == line; });
}

void CodeView::openFoldsAround(int line) {
    const auto before = _folds.size();
    _folds.removeIf([line](const Fold &f) { return f.first.blockNumber() < line && line <= f.last.blockNumber(); });
    if (_folds.size() != before) hiddenChanged();
}

void CodeView::hiddenChanged() {
    QList<editor::HiddenLines::Span> spans;
    spans.reserve(_folds.size());
    for (const Fold &f : std::as_const(_folds)) spans.append({f.first.blockNumber() + 1, f.last.blockNumber()});
    _hidden = editor::HiddenLines(std::move(spans));
    if (_hidden.hides(_topLineNumber)) {
        _topLineNumber = std::max(0, _hidden.previous(_topLineNumber));
        _topRow = 0;
    }
    Q_EMIT foldsChanged();
    Q_EMIT rowsChanged();
}

// Editing ---------------------------------------------------------------

void CodeView::documentChanged(int position, int removed, int added) {
    Q_UNUSED(removed)
    const QTextBlock changedBlock = _document.findBlock(position);
    _states.forgetFrom(changedBlock.blockNumber());
    // A fold whose hidden lines the edit reaches opens: what changes stays in sight.
    const auto before = _folds.size();
    _folds.removeIf([&](const Fold &f) {
        const QTextBlock head = f.first.block();
        const QTextBlock tail = f.last.block();
        const int hiddenStart = head.position() + head.length();
        const int hiddenEnd = tail.position() + tail.length();
        return f.first.blockNumber() >= f.last.blockNumber() ||
               (position < hiddenEnd && position + added >= hiddenStart);
    });
    if (_folds.size() != before || !_hidden.isEmpty()) hiddenChanged();
    _topLineNumber = std::min(_topLineNumber, _document.blockCount() - 1);
    _topRow = std::min(_topRow, rowsOf(_document.findBlockByNumber(_topLineNumber)) - 1);
    Q_EMIT edited();
    Q_EMIT rowsChanged();
}

void CodeView::changed() {
    _preferredX = -1;
    afterCursorMove();
}

void CodeView::afterCursorMove() {
    ensureCursorVisible();
    update();
    Q_EMIT selectionChanged();
}

void CodeView::insertTyped(const QString &text) {
    if (_readOnly) return;
    _cursor.insertText(text);
    changed();
}

void CodeView::insert(int position, const QString &text) {
    QTextCursor at(&_document);
    at.setPosition(std::clamp(position, 0, length()));
    at.insertText(text);
    update();
}

void CodeView::remove(int start, int end) {
    QTextCursor at(&_document);
    at.setPosition(std::clamp(start, 0, length()));
    at.setPosition(std::clamp(end, 0, length()), QTextCursor::KeepAnchor);
    at.removeSelectedText();
    update();
}

void CodeView::undo() {
    if (_readOnly) return;
    _document.undo(&_cursor);
    changed();
}

void CodeView::redo() {
    if (_readOnly) return;
    _document.redo(&_cursor);
    changed();
}

void CodeView::copy() {
    if (_cursor.hasSelection()) QGuiApplication::clipboard()->setText(selectedText());
}

void CodeView::cut() {
    if (_readOnly || !_cursor.hasSelection()) return;
    copy();
    _cursor.removeSelectedText();
    changed();
}

void CodeView::paste() {
    const QString text = QGuiApplication::clipboard()->text();
    if (!text.isEmpty()) insertTyped(text);
}

void CodeView::selectAll() {
    _cursor.select(QTextCursor::Document);
    update();
    Q_EMIT selectionChanged();
}

void CodeView::select(int start, int end) {
    _cursor.setPosition(std::clamp(start, 0, length()));
    _cursor.setPosition(std::clamp(end, 0, length()), QTextCursor::KeepAnchor);
    _preferredX = -1;
    afterCursorMove();
}

void CodeView::moveCursor(QTextCursor::MoveOperation op, bool select, int count) {
    _cursor.movePosition(op, select ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor, count);
    changed();
}

void CodeView::moveVertically(int rows, bool select) {
    ensureCursorVisible();
    QRectF caret = positionToRectangle(_cursor.position());
    if (caret.isNull()) return;
    if (_preferredX < 0) _preferredX = caret.x();
    const qreal lh = lineHeight();
    qreal target = caret.center().y() + rows * lh;
    if (target < _topPadding) target -= scrollRows(int(std::floor((target - _topPadding) / lh))) * lh;
    else if (target > _topPadding + rowCapacity() * lh)
        target -= scrollRows(int(std::ceil((target - _topPadding - rowCapacity() * lh) / lh))) * lh;
    // Up from the top row goes to the start, down from the last row to the end.
    int position = 0;
    if (target < _topPadding) position = 0;
    else position = positionAt(_preferredX, target);
    if (rows > 0 && position == _cursor.position()) position = length();
    _cursor.setPosition(position, select ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
    afterCursorMove();
}

void CodeView::keyPressEvent(QKeyEvent *event) {
    const auto accepted = [event](auto &&action) {
        action();
        event->accept();
    };
    using K = QKeySequence;
    using C = QTextCursor;
    if (event == K::Find) return accepted([this] { Q_EMIT findRequested(); });
    if (event == K::Copy) return accepted([this] { copy(); });
    if (event == K::SelectAll) return accepted([this] { selectAll(); });
    const struct {
        K::StandardKey key;
        C::MoveOperation op;
        bool select;
    } moves[] = {
        {K::MoveToNextChar, C::NextCharacter, false},
        {K::SelectNextChar, C::NextCharacter, true},
        {K::MoveToPreviousChar, C::PreviousCharacter, false},
        {K::SelectPreviousChar, C::PreviousCharacter, true},
        {K::MoveToNextWord, C::NextWord, false},
        {K::SelectNextWord, C::NextWord, true},
        {K::MoveToPreviousWord, C::PreviousWord, false},
        {K::SelectPreviousWord, C::PreviousWord, true},
        {K::MoveToStartOfLine, C::StartOfBlock, false},
        {K::SelectStartOfLine, C::StartOfBlock, true},
        {K::MoveToEndOfLine, C::EndOfBlock, false},
        {K::SelectEndOfLine, C::EndOfBlock, true},
        {K::MoveToStartOfDocument, C::Start, false},
        {K::SelectStartOfDocument, C::Start, true},
        {K::MoveToEndOfDocument, C::End, false},
        {K::SelectEndOfDocument, C::End, true},
    };
    for (const auto &m : moves)
        if (event == m.key) return accepted([&] { moveCursor(m.op, m.select); });
    const struct {
        K::StandardKey key;
        int rows;
        bool select;
    } verticals[] = {
        {K::MoveToNextLine, 1, false},
        {K::SelectNextLine, 1, true},
        {K::MoveToPreviousLine, -1, false},
        {K::SelectPreviousLine, -1, true},
        {K::MoveToNextPage, rowCapacity(), false},
        {K::SelectNextPage, rowCapacity(), true},
        {K::MoveToPreviousPage, -rowCapacity(), false},
        {K::SelectPreviousPage, -rowCapacity(), true},
    };
    for (const auto &v : verticals)
        if (event == v.key) return accepted([&] { moveVertically(v.rows, v.select); });
    if (_readOnly) return event->ignore();

    if (event == K::Paste) return accepted([this] { paste(); });
    if (event == K::Cut) return accepted([this] { cut(); });
    if (event == K::Undo) return accepted([this] { undo(); });
    if (event == K::Redo) return accepted([this] { redo(); });
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return accepted([this] { insertTyped(QStringLiteral("\n")); });
    if (event == K::DeleteStartOfWord || event == K::DeleteEndOfWord) {
        return accepted([&] {
            if (!_cursor.hasSelection())
                _cursor.movePosition(event == K::DeleteStartOfWord ? C::PreviousWord : C::NextWord, C::KeepAnchor);
            _cursor.removeSelectedText();
            changed();
        });
    }
    if (event->key() == Qt::Key_Backspace)
        return accepted([this] {
            _cursor.deletePreviousChar();
            changed();
        });
    if (event == K::Delete)
        return accepted([this] {
            _cursor.deleteChar();
            changed();
        });
    const QString typed = event->text();
    const bool command = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    if (!command && !typed.isEmpty() && typed.at(0).isPrint()) return accepted([&] { insertTyped(typed); });
    event->ignore();
}

void CodeView::inputMethodEvent(QInputMethodEvent *event) {
    if (_readOnly) return event->ignore();
    if (!event->commitString().isEmpty()) insertTyped(event->commitString());
    event->accept();
}

QVariant CodeView::inputMethodQuery(Qt::InputMethodQuery query) const {
    switch (query) {
    case Qt::ImEnabled:
        return !_readOnly;
    case Qt::ImCursorRectangle:
        return const_cast<CodeView *>(this)->positionToRectangle(_cursor.position());
    case Qt::ImCursorPosition:
        return _cursor.positionInBlock();
    case Qt::ImAnchorPosition:
        return _cursor.anchor() - _cursor.block().position();
    case Qt::ImSurroundingText:
        return _cursor.block().text();
    case Qt::ImHints:
        return int(Qt::ImhMultiLine | Qt::ImhNoPredictiveText);
    default:
        return QQuickPaintedItem::inputMethodQuery(query);
    }
}

// Pointer ---------------------------------------------------------------

void CodeView::mousePressEvent(QMouseEvent *event) {
    if (!_readOnly) forceActiveFocus(Qt::MouseFocusReason);
    const QPointF at = event->position();
    if (event->button() == Qt::RightButton) {
        Q_EMIT contextMenuRequested(at.x(), at.y());
        return event->accept();
    }
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    _cursor.setPosition(positionAt(at.x(), at.y()), extend ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
    _selecting = true;
    _preferredX = -1;
    update();
    Q_EMIT selectionChanged();
    event->accept();
}

void CodeView::mouseMoveEvent(QMouseEvent *event) {
    if (!_selecting) return;
    const QPointF at = event->position();
    // Dragging past an edge scrolls on.
    if (at.y() < 0) scrollRows(-1);
    else if (at.y() > height()) scrollRows(1);
    _cursor.setPosition(positionAt(at.x(), std::clamp<qreal>(at.y(), 0, height() - 1)), QTextCursor::KeepAnchor);
    update();
    Q_EMIT selectionChanged();
}

void CodeView::mouseReleaseEvent(QMouseEvent *event) {
    _selecting = false;
    event->accept();
}

void CodeView::mouseDoubleClickEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    _cursor.setPosition(positionAt(event->position().x(), event->position().y()));
    _cursor.select(QTextCursor::WordUnderCursor);
    update();
    Q_EMIT selectionChanged();
    event->accept();
}

void CodeView::wheelEvent(QWheelEvent *event) {
    // Three rows a notch of the wheel (120 eighths of a degree).
    _wheel += event->angleDelta().y();
    const int rows = _wheel / 40;
    _wheel -= rows * 40;
    if (rows != 0) scrollRows(-rows);
    event->accept();
}

void CodeView::focusInEvent(QFocusEvent *event) {
    QQuickPaintedItem::focusInEvent(event);
    update();
    Q_EMIT cursorVisibleChanged();
}

void CodeView::focusOutEvent(QFocusEvent *event) {
    QQuickPaintedItem::focusOutEvent(event);
    update();
    Q_EMIT cursorVisibleChanged();
}

void CodeView::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) Q_EMIT rowsChanged();
}

// Drawing ---------------------------------------------------------------

bool CodeView::isMatch(int start, int end) const {
    const auto it = std::lower_bound(_matches.cbegin(), _matches.cend(), qsizetype(start),
                                     [](const editor::TextMatch &m, qsizetype p) { return m.start < p; });
    return it != _matches.cend() && it->start == start && it->start + it->length == end;
}

void CodeView::paint(QPainter *painter) {
    const qreal lh = lineHeight();
    const int selStart = _cursor.selectionStart();
    const int selEnd = _cursor.selectionEnd();
    qreal y = _topPadding - _topRow * lh;
    for (QTextBlock block = _document.findBlockByNumber(_topLineNumber); block.isValid() && y < height();
         block = nextShown(block)) {
        const auto layout = layoutOf(block);
        const int from = block.position();
        const int to = from + block.length() - 1;
        QList<QTextLayout::FormatRange> marks;
        if (_showMatches) {
            auto it = std::lower_bound(_matches.cbegin(), _matches.cend(), qsizetype(from),
                                       [](const editor::TextMatch &m, qsizetype p) { return m.start + m.length <= p; });
            for (; it != _matches.cend() && it->start < to; ++it) {
                const qsizetype start = std::max<qsizetype>(it->start, from);
                const qsizetype end = std::min<qsizetype>(it->start + it->length, to);
                // The selected match is the current one: it stands out from the rest.
                const bool current = it->start == selStart && it->start + it->length == selEnd;
                marks.append(backgroundRange(start - from, end - start, current ? _currentMatchColor : _matchColor));
            }
        }
        const bool selectionIsMatch = _showMatches && isMatch(selStart, selEnd);
        if (!selectionIsMatch && selStart < selEnd && selStart <= to && selEnd >= from) {
            const int start = std::max(selStart, from);
            const int end = std::min(selEnd, to);
            marks.append(backgroundRange(start - from, end - start, _selectionColor));
        }
        // Text no token covers takes the pen's colour; marks keep the tokens' colours.
        painter->setPen(_color);
        layout->draw(painter, QPointF(_leftPadding, y), marks);
        if (cursorVisible() && _cursor.block() == block) {
            painter->setPen(_color);
            layout->drawCursor(painter, QPointF(_leftPadding, y), _cursor.positionInBlock(), 2);
        }
        y += layout->lineCount() * lh;
    }
}
