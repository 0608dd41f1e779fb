// The text view's editing, keyboard and pointer: what changes the text, the
// selection or the scroll position at the user's hand.
#include "pages/editor/code_view.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTextLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

// Editing ---------------------------------------------------------------

void CodeView::documentChanged(int position, int removed, int added) {
    // Runs after the edit, so blocks, lengths and positions below describe the new text, with the
    // fold cursors already moved.
    Q_UNUSED(removed)
    const QTextBlock changedBlock = _document.findBlock(position);
    // An edit can alter the scanner's state for every line below it, so states are dropped from
    // the edited line down, not just for that line.
    _states.forgetFrom(changedBlock.blockNumber());
    // A fold whose hidden lines the edit reaches opens: what changes stays in sight.
    const auto before = _folds.size();
    // Deleting line breaks can bring a fold's first and last line together; the first test drops
    // such a fold, which has nothing left to hide.
    _folds.removeIf([&](const Fold &f) {
        const QTextBlock head = f.first.block();
        const QTextBlock tail = f.last.block();
        const int hiddenStart = head.position() + head.length();
        const int hiddenEnd = tail.position() + tail.length();
        return f.first.blockNumber() >= f.last.blockNumber() ||
               (position < hiddenEnd && position + added >= hiddenStart);
    });
    // Needed even when no fold was dropped, because an edit above a remaining fold can shift the
    // lines it hides.
    if (_folds.size() != before || !_hidden.isEmpty()) hiddenChanged();
    // A deletion can leave fewer lines than the old top line's number. This goes before the row is
    // limited, since the row count is taken from the line found here.
    _topLineNumber = std::min(_topLineNumber, _document.blockCount() - 1);
    _topRow = std::min(_topRow, rowsOf(_document.findBlockByNumber(_topLineNumber)) - 1);
    Q_EMIT edited();
    Q_EMIT rowsChanged();
}

// The common end of edits and of moves that set a new column. moveVertically calls afterCursorMove
// directly instead, so that the column it keeps survives a run of vertical moves.
void CodeView::changed() {
    _preferredX = -1;
    afterCursorMove();
}

void CodeView::afterCursorMove() {
    ensureCursorVisible();
    update();
    Q_EMIT selectionChanged();
}

// Typing, Enter, Tab, paste and input method text all come through here, so the read-only and
// loading checks hold for each of them. insertText replaces the selection, if there is one.
void CodeView::insertTyped(const QString &text) {
    if (_readOnly || loading()) return;
    _cursor.insertText(text);
    changed();
}

// Works on the caret's line only, even when the selection spans several. Three leading spaces
// become one, a single space becomes none, and a line without leading spaces is left alone.
void CodeView::outdentLine() {
    if (_readOnly || loading()) return;
    const QString text = _cursor.block().text();
    int spaces = 0;
    while (spaces < kIndentWidth && spaces < text.size() && text.at(spaces) == u' ') ++spaces;
    if (spaces == 0) return;
    // A separate cursor does the deletion, so the user's caret and selection stay on the text they
    // were on.
    QTextCursor line(_cursor.block());
    line.setPosition(_cursor.block().position() + spaces, QTextCursor::KeepAnchor);
    line.removeSelectedText();
    changed();
}

// Has no read-only or loading check, unlike insertTyped, so the caller has to decide whether the
// edit is allowed. Its own cursor keeps the user's selection from being replaced.
void CodeView::insert(int position, const QString &text) {
    QTextCursor at(&_document);
    at.setPosition(std::clamp(position, 0, length()));
    at.insertText(text);
    update();
}

// The two ends may come in either order, and equal ends remove nothing. As with insert, the caller
// decides whether the edit is allowed.
void CodeView::remove(int start, int end) {
    QTextCursor at(&_document);
    at.setPosition(std::clamp(start, 0, length()));
    at.setPosition(std::clamp(end, 0, length()), QTextCursor::KeepAnchor);
    at.removeSelectedText();
    update();
}

void CodeView::undo() {
    if (_readOnly || loading()) return;
    // Passing the cursor puts the caret where the edit was undone, and changed() then scrolls to
    // that place.
    _document.undo(&_cursor);
    changed();
}

void CodeView::redo() {
    if (_readOnly || loading()) return;
    _document.redo(&_cursor);
    changed();
}

void CodeView::copy() {
    // Without a selection the clipboard keeps what it had.
    if (_cursor.hasSelection()) QGuiApplication::clipboard()->setText(selectedText());
}

void CodeView::cut() {
    if (_readOnly || loading() || !_cursor.hasSelection()) return;
    copy();
    _cursor.removeSelectedText();
    changed();
}

void CodeView::paste() {
    const QString text = QGuiApplication::clipboard()->text();
    if (!text.isEmpty()) insertTyped(text);
}

// Does not scroll, although the caret goes to the end of the text: the reader stays at the lines
// being looked at.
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

// Moves by rows on screen, so a wrapped line takes several steps. The caret is scrolled into view
// first because positionToRectangle gives an empty box for a place off screen.
void CodeView::moveVertically(int rows, bool select) {
    ensureCursorVisible();
    QRectF caret = positionToRectangle(_cursor.position());
    if (caret.isNull()) return;
    // Set by the first of a run of vertical moves and kept by the next ones, so passing through a
    // short line does not lose the column.
    if (_preferredX < 0) _preferredX = caret.x();
    const qreal lh = lineHeight();
    // Aiming at the middle of a row keeps rounding from picking the neighbouring one.
    qreal target = caret.center().y() + rows * lh;
    // What was scrolled is taken off the target. With no padding and rows 20 high, one step up
    // from the top row aims at 10 - 20 = -10, which asks for -1 row; if that row is scrolled the
    // target is 10 again, now on the line above. If nothing could scroll, it stays negative and
    // the caret goes to the start.
    if (target < _topPadding) target -= scrollRows(int(std::floor((target - _topPadding) / lh))) * lh;
    else if (target > _topPadding + rowCapacity() * lh)
        target -= scrollRows(int(std::ceil((target - _topPadding - rowCapacity() * lh) / lh))) * lh;
    // Up from the top row goes to the start, down from the last row to the end.
    int position = 0;
    if (target < _topPadding) position = 0;
    else position = positionAt(_preferredX, target);
    // Landing on the caret's own position means there was no further row below.
    if (rows > 0 && position == _cursor.position()) position = length();
    _cursor.setPosition(position, select ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
    afterCursorMove();
}

// The order of the tests matters: finding, copying and moving come first and work in a read-only
// or loading text, and what follows the check in the middle changes the text or handles Tab.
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
    // Start and end of line are those of the whole document line, not of the wrapped row the caret
    // is in.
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
    // An ignored event goes on to the parent items, so their shortcuts still work.
    if (_readOnly || loading()) return event->ignore();

    if (event == K::Paste) return accepted([this] { paste(); });
    if (event == K::Cut) return accepted([this] { cut(); });
    if (event == K::Undo) return accepted([this] { undo(); });
    if (event == K::Redo) return accepted([this] { redo(); });
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return accepted([this] { insertTyped(QStringLiteral("\n")); });
    // Tab indents here rather than leaving the text: with spaces, since a
    // YAML file may not indent with tab characters. Shift+Tab takes one step
    // of indentation off the line; with Control the keys leave the text.
    const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    // Shift+Tab can arrive as Backtab or as Tab with the Shift modifier, so both count.
    const bool back = event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier);
    if (tab && (event->modifiers() & Qt::ControlModifier)) {
        return accepted([&] {
            if (QQuickItem *next = nextItemInFocusChain(!back)) next->forceActiveFocus(Qt::TabFocusReason);
        });
    }
    if (tab && back) return accepted([this] { outdentLine(); });
    if (tab) return accepted([this] { insertTyped(QString(kIndentWidth, u' ')); });
    // Has to come before the plain Backspace test, which ignores modifiers and would take the word
    // shortcut as a single character. An existing selection is removed as it is, without reaching
    // for a word.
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
    // Control characters, such as the one Escape produces, fail isPrint and are passed on, as are
    // chords with Control or Meta.
    if (!command && !typed.isEmpty() && typed.at(0).isPrint()) return accepted([&] { insertTyped(typed); });
    event->ignore();
}

void CodeView::inputMethodEvent(QInputMethodEvent *event) {
    if (_readOnly || loading()) return event->ignore();
    // Only committed text enters the document; an event that just updates a composition is
    // accepted and changes nothing.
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
        // The caret and the anchor are counted from the start of the block that ImSurroundingText
        // returns, so these three answers must keep the same origin.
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
    // Returns before the cursor is touched, so the menu opens with the selection still in place.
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
    // Read after the scroll, so the selection reaches the row that has just come into view. The
    // height is limited to the item, so the point always falls inside it.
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
    // Small steps add up: two deltas of 30 give no row and then one, with 20 left over. Division
    // rounds towards zero, so the remainder keeps its sign when scrolling the other way.
    const int rows = _wheel / 40;
    _wheel -= rows * 40;
    // A positive angle means the wheel turned away from the user, which scrolls up, hence the
    // minus.
    if (rows != 0) scrollRows(-rows);
    event->accept();
}

void CodeView::focusInEvent(QFocusEvent *event) {
    QQuickPaintedItem::focusInEvent(event);
    update();
    // cursorVisible depends on the active focus, so it is announced on both focus events.
    Q_EMIT cursorVisibleChanged();
}

void CodeView::focusOutEvent(QFocusEvent *event) {
    QQuickPaintedItem::focusOutEvent(event);
    update();
    Q_EMIT cursorVisibleChanged();
}

void CodeView::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // Wrapping and the number of rows that fit depend on the size; a mere change of place leaves
    // them alone.
    if (newGeometry.size() != oldGeometry.size()) Q_EMIT rowsChanged();
}
