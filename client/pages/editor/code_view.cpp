/*
 * Draws, scrolls and folds a text whose long lines wrap. The view starts at block _topLineNumber
 * with that block's first _topRow wrapped rows cut off; painting, hit testing and scrolling walk
 * on from there through nextShown and take their rows from layoutOf, so they have to agree on
 * font, width and wrapping. _hidden is derived from _folds, and hiddenChanged has to run after a
 * fold is added or removed. A long text arrives in pieces through the event loop, and until
 * loading ends the document holds only its beginning.
 */
#include "pages/editor/code_view.h"

#include "widgets/editor/unmeasured_layout.h"
#include "widgets/editor/syntax_palette.h"
#include "widgets/editor/syntax_scan.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QTimer>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// Takes a start relative to the block's text, because a FormatRange counts from the start of its
// layout; callers subtract the block's position from document positions first.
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
    // A new font or padding changes how lines wrap and how many rows fit, so the rows are
    // announced as changed too.
    connect(this, &CodeView::appearanceChanged, this, [this] {
        update();
        Q_EMIT rowsChanged();
    });
}

// Members are destroyed after this body, so the document's signals are cut first; otherwise one
// sent during its destruction could reach a view that is already partly gone.
CodeView::~CodeView() { disconnect(&_document, nullptr, this, nullptr); }

// Folds, scan states and the scroll position refer to lines of the old text, so they are reset
// before the new text goes in.
void CodeView::setText(const QString &text) {
    _folds.clear();
    _hidden = {};
    _states.forgetFrom(0);
    _topLineNumber = 0;
    _topRow = 0;
    const bool wasLoading = loading();
    // A long text: a first piece now (ending before a line break, so the rest
    // goes on from that break), the rest a piece per turn without undo steps.
    const qsizetype cut = text.size() > kLoadPiece ? text.indexOf(u'\n', kLoadPiece) : -1;
    // The rest keeps the line break at its head. When no break follows position kLoadPiece, cut is
    // -1 and the whole text is set at once.
    _unloaded = cut > 0 ? text.mid(cut) : QString();
    // Switching undo off also clears the history, so an undo cannot bring back the previous text.
    // It stays off until the last piece is in, or undo would take loaded pieces out again.
    _document.setUndoRedoEnabled(false);
    _document.setPlainText(cut > 0 ? text.left(cut) : text);
    if (!loading()) _document.setUndoRedoEnabled(true);
    else QTimer::singleShot(0, this, &CodeView::loadNextPiece);
    if (wasLoading != loading()) Q_EMIT loadingChanged();
    _cursor = QTextCursor(&_document);
    Q_EMIT textReplaced();
    Q_EMIT foldsChanged();
    Q_EMIT selectionChanged();
    Q_EMIT rowsChanged();
}

void CodeView::loadNextPiece() {
    // A timer started for an earlier text can still fire after setText brought in a short one;
    // nothing is left to insert then.
    if (!loading()) return;
    // The rest begins with the break it was cut at. Searching from kLoadPiece finds a later one,
    // so each piece but the last takes at least kLoadPiece characters and the loading comes to an
    // end.
    const qsizetype cut = _unloaded.size() > kLoadPiece ? _unloaded.indexOf(u'\n', kLoadPiece) : -1;
    // A cursor of its own, because insertText on _cursor would replace whatever the user has
    // selected meanwhile.
    QTextCursor end(&_document);
    end.movePosition(QTextCursor::End);
    end.insertText(cut > 0 ? _unloaded.left(cut) : _unloaded);
    _unloaded = cut > 0 ? _unloaded.mid(cut) : QString();
    if (loading()) {
        QTimer::singleShot(0, this, &CodeView::loadNextPiece);
        return;
    }
    _document.setUndoRedoEnabled(true);
    Q_EMIT loadingChanged();
}

QString CodeView::language() const { return pelko::enumName(_states.language()); }

void CodeView::setLanguage(const QString &name) {
    const auto parsed = pelko::enumFromName<Language>(name);
    // An unknown name keeps the present language and sends no signal.
    if (!parsed || *parsed == _states.language()) return;
    _states.setLanguage(*parsed);
    update();
    Q_EMIT languageChanged();
}

// Counts the part still to be loaded, so a text over the limit is plain from its first piece on
// instead of losing its colours midway. characterCount() includes the final separator: a loaded
// text of 100 characters counts as 101.
bool CodeView::highlighted() const { return _document.characterCount() + _unloaded.size() <= _colourLimit; }

void CodeView::setColourLimit(qsizetype characters) {
    if (characters == _colourLimit) return;
    _colourLimit = characters;
    update();
    Q_EMIT languageChanged();
}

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
    // qFuzzyCompare does not work with 0 as one of its values, so both are shifted by 1.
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

// The matches have to be sorted by start and must not overlap, since isMatch and paint look them
// up by bisection.
void CodeView::setMatches(QList<editor::TextMatch> matches) {
    _matches = std::move(matches);
    if (_showMatches) update();
}

void CodeView::setCursorPosition(int position) {
    // QTextCursor refuses a position outside the document, hence the clamp. The anchor moves
    // along, so a selection ends here.
    _cursor.setPosition(std::clamp(position, 0, length()));
    afterCursorMove();
}

QString CodeView::selectedText() const {
    QString text = _cursor.selectedText();
    // QTextCursor reports line breaks as U+2029, while callers get ordinary newlines.
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text;
}

bool CodeView::allSelected() const {
    return _cursor.hasSelection() && _cursor.selectionStart() == 0 && _cursor.selectionEnd() == length();
}

// Geometry ---------------------------------------------------------------

qreal CodeView::lineHeight() const { return std::ceil(QFontMetricsF(_font).height()); }

// At least 1, so that lines can still be laid out while the item is narrower than its padding or
// has no size yet.
qreal CodeView::textWidth() const { return std::max<qreal>(1, width() - _leftPadding); }

// Whole rows only: a height of 105, a top padding of 5 and rows of 18 give 100 / 18 = 5.56, so 5.
// pageLines() keeps the fraction.
int CodeView::rowCapacity() const { return std::max(1, int(std::floor((height() - _topPadding) / lineHeight()))); }

qreal CodeView::pageLines() const { return std::max<qreal>(1, (height() - _topPadding) / lineHeight()); }

int CodeView::shownLineCount() const { return _hidden.shownCount(_document.blockCount()); }

int CodeView::topLine() const { return _hidden.indexOf(_topLineNumber); }

void CodeView::setTopLine(int index) {
    // Counts lines, not wrapped rows: 100 shown lines and a page of 20.4 lines give 80 as the last
    // index.
    const int last = std::max(0, shownLineCount() - int(std::floor(pageLines())));
    const int line = _hidden.lineAt(std::clamp(index, 0, last));
    if (line == _topLineNumber && _topRow == 0) return;
    _topLineNumber = line;
    _topRow = 0;
    Q_EMIT rowsChanged();
}

// Steps over folded lines. The invalid block after the last line is what ends the loops that walk
// with this.
QTextBlock CodeView::nextShown(const QTextBlock &block) const {
    if (_hidden.isEmpty()) return block.next();
    return _document.findBlockByNumber(_hidden.next(block.blockNumber()));
}

// Wraps one line into rows exactly lineHeight() apart, whatever spacing the font asks for, so that
// other methods can turn a row number into a y by multiplying.
std::unique_ptr<QTextLayout> CodeView::layoutOf(const QTextBlock &block) {
    const QString text = block.text();
    auto layout = std::make_unique<QTextLayout>(text, _font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAnywhere);
    option.setTextDirection(Qt::LeftToRight);
    option.setTabStopDistance(4 * QFontMetricsF(_font).horizontalAdvance(u' '));
    layout->setTextOption(option);
    if (highlighted()) {
        // A token can begin on an earlier line, so the scan needs the state those lines end in;
        // the callback supplies their texts by number.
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
        // The width decides where this row ends, so it has to be set before the next createLine(),
        // which goes on from there.
        line.setLineWidth(textWidth());
        line.setPosition(QPointF(0, y));
    }
    layout->endLayout();
    return layout;
}

int CodeView::rowsOf(const QTextBlock &block) {
    // A short line cannot wrap: no layout needed.
    const qreal advance = QFontMetricsF(_font).averageCharWidth();
    // The doubled average width leaves a margin for wide glyphs. With an average of 8 and a text
    // width of 800, a length of 48 gives 49 * 16 = 784 and counts as one row; a length of 49 gives
    // 800 and is laid out.
    if ((block.length() + 1) * advance * 2 < textWidth()) return 1;
    return std::max(1, layoutOf(block)->lineCount());
}

QList<CodeView::Row> CodeView::visibleRows() {
    QList<Row> rows;
    const qreal lh = lineHeight();
    // The top line may begin above the view: with _topRow 2 and rows of 18 it starts 36 above the
    // padding.
    qreal y = _topPadding - _topRow * lh;
    for (QTextBlock block = _document.findBlockByNumber(_topLineNumber); block.isValid() && y < height();
         block = nextShown(block)) {
        rows.append({block.blockNumber(), y, lh, isFolded(block.blockNumber())});
        y += rowsOf(block) * lh;
    }
    return rows;
}

// Walks down from the top line until it meets the position's block. A position above the top line,
// inside a fold or below the view is not met and gives an empty rectangle.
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
        // The second condition ends the walk for a point below the view, which would otherwise lay
        // out lines nobody sees.
        if (y < bottom || top >= height()) {
            // With top 5 and rows of 18, a y of 40 gives floor(35 / 18) = 1, the second row. The
            // clamp takes a point above the text to the first visible row.
            const int row = std::clamp(int(std::floor((y - top) / lh)),
                                       _topLineNumber == block.blockNumber() ? _topRow : 0, layout->lineCount() - 1);
            return block.position() + layout->lineAt(row).xToCursor(x - _leftPadding);
        }
        top = bottom;
        last = block;
    }
    // Below all text the last line's end is meant; length() counts the separator, hence the 1
    // taken off.
    return last.position() + last.length() - 1;
}

// Scrolling ---------------------------------------------------------------

int CodeView::scrollRows(int rows) {
    // Signed like rows, and smaller in size than the request when an end of the text is reached.
    int moved = 0;
    if (rows > 0) {
        // Rows below the top row, found once: the last row stops at the bottom.
        int below = -_topRow;
        // Counting stops at capacity plus rows, as more could not change the result, so a long
        // document is not walked to its end.
        for (QTextBlock b = _document.findBlockByNumber(_topLineNumber); b.isValid() && below < rowCapacity() + rows;
             b = nextShown(b))
            below += rowsOf(b);
        // With 22 rows from the top row on and a capacity of 20, room is 2, and a request for 5
        // moves 2.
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
                // Going up enters the previous line at its last row, so a wrapped line scrolls in
                // row by row.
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
    // A hidden line has no row to scroll to, so its folds have to open before any rows are
    // counted.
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
            // With a capacity of 30 this is scrollRows(-10), which leaves ten rows above the
            // caret, or fewer near the start of the text.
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
    // Starts negative for the rows of the top line that are cut off, so the sum is the distance
    // from the view's first row.
    int rowsAbove = -_topRow;
    for (QTextBlock b = _document.findBlockByNumber(_topLineNumber); b.isValid() && b != block; b = nextShown(b))
        rowsAbove += rowsOf(b);
    // With 18 rows above, the caret in row 3 of its line and a capacity of 20, over is 18 + 3 + 1
    // - 20 = 2.
    const int over = rowsAbove + row + 1 - capacity;
    if (over > 0) scrollRows(over);
}

// Folding ---------------------------------------------------------------

void CodeView::toggleFold(int first, int last) {
    for (qsizetype i = 0; i < _folds.size(); ++i) {
        // A fold is known by its first line alone: a second call with the same first opens it
        // again, whatever last is.
        if (_folds.at(i).first.blockNumber() == first) {
            _folds.removeAt(i);
            hiddenChanged();
            return;
        }
    }
    if (last <= first || last >= _document.blockCount()) return;
    // Cursors instead of line numbers, because they move with edits and keep the fold on its text
    // when lines are inserted above it.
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
    // Nested folds around the line all go, since any one left would still hide it. The first line
    // of a fold stays shown and so does not count as inside.
    _folds.removeIf([line](const Fold &f) { return f.first.blockNumber() < line && line <= f.last.blockNumber(); });
    if (_folds.size() != before) hiddenChanged();
}

void CodeView::hiddenChanged() {
    QList<editor::HiddenLines::Span> spans;
    spans.reserve(_folds.size());
    // A fold from 3 to 7 hides 4 to 7.
    for (const Fold &f : std::as_const(_folds)) spans.append({f.first.blockNumber() + 1, f.last.blockNumber()});
    _hidden = editor::HiddenLines(std::move(spans));
    // The top line must be a shown one, as each walk over the rows starts from it; the nearest
    // shown line above takes its place.
    if (_hidden.hides(_topLineNumber)) {
        _topLineNumber = std::max(0, _hidden.previous(_topLineNumber));
        _topRow = 0;
    }
    Q_EMIT foldsChanged();
    Q_EMIT rowsChanged();
}

// Drawing ---------------------------------------------------------------

bool CodeView::isMatch(int start, int end) const {
    const auto it = std::lower_bound(_matches.cbegin(), _matches.cend(), qsizetype(start),
                                     [](const editor::TextMatch &m, qsizetype p) { return m.start < p; });
    // Both ends have to fit, so a selection that only begins like a match is not taken for one.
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
            // Skips the matches that end at or before this block's start, so one that began on an
            // earlier line is still drawn here.
            auto it = std::lower_bound(_matches.cbegin(), _matches.cend(), qsizetype(from),
                                       [](const editor::TextMatch &m, qsizetype p) { return m.start + m.length <= p; });
            for (; it != _matches.cend() && it->start < to; ++it) {
                // Clips the match to this block: for a block from 100 to 140, a match from 95 to
                // 105 becomes 100 to 105 and is marked as start 0, length 5.
                const qsizetype start = std::max<qsizetype>(it->start, from);
                const qsizetype end = std::min<qsizetype>(it->start + it->length, to);
                // The selected match is the current one: it stands out from the rest.
                const bool current = it->start == selStart && it->start + it->length == selEnd;
                marks.append(backgroundRange(start - from, end - start, current ? _currentMatchColor : _matchColor));
            }
        }
        // Such a selection already has the current match's colour from the loop above, which a
        // selection mark would cover.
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

QString CodeView::text() const {
    // toRawText() keeps non-breaking spaces, which toPlainText() would turn into ordinary ones.
    // While loading() holds, the result is only the part inserted so far.
    QString raw = _document.toRawText();
    raw.replace(QChar::ParagraphSeparator, u'\n');
    return raw;
}
