#pragma once

// The editor's text surface. It lays out and colours only the lines on
// screen, so a profile of several megabytes opens as fast as a short one:
// the document underneath has no layout of the whole text, and scrolling is
// counted in lines (the first line shown and the row of it at the top), not
// in pixels of a text nobody measured. Folded blocks are hidden lines that
// the walk over the lines on screen steps over. Editing, the selection and
// undo go through the document's cursor.

#include "enum/enums.h"
#include "widgets/editor/find_matches.h"
#include "widgets/editor/hidden_lines.h"
#include "widgets/editor/line_states.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QQuickPaintedItem>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QTextLayout;

class CodeView : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textReplaced)
    Q_PROPERTY(int length READ length NOTIFY edited)
    // A long text goes in a piece per turn after the first screenful; the
    // view takes no edits until it is all in.
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)
    Q_PROPERTY(bool highlighted READ highlighted NOTIFY languageChanged)
    Q_PROPERTY(bool readOnly READ readOnly WRITE setReadOnly NOTIFY readOnlyChanged)
    Q_PROPERTY(bool cursorVisible READ cursorVisible NOTIFY cursorVisibleChanged)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY appearanceChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY appearanceChanged)
    Q_PROPERTY(QColor selectionColor READ selectionColor WRITE setSelectionColor NOTIFY appearanceChanged)
    Q_PROPERTY(QColor matchColor READ matchColor WRITE setMatchColor NOTIFY appearanceChanged)
    Q_PROPERTY(QColor currentMatchColor READ currentMatchColor WRITE setCurrentMatchColor NOTIFY appearanceChanged)
    Q_PROPERTY(qreal topPadding READ topPadding WRITE setTopPadding NOTIFY appearanceChanged)
    Q_PROPERTY(qreal leftPadding READ leftPadding WRITE setLeftPadding NOTIFY appearanceChanged)
    Q_PROPERTY(bool showMatches READ showMatches WRITE setShowMatches NOTIFY appearanceChanged)
    Q_PROPERTY(int cursorPosition READ cursorPosition WRITE setCursorPosition NOTIFY selectionChanged)
    Q_PROPERTY(int selectionStart READ selectionStart NOTIFY selectionChanged)
    Q_PROPERTY(int selectionEnd READ selectionEnd NOTIFY selectionChanged)
    Q_PROPERTY(QString selectedText READ selectedText NOTIFY selectionChanged)
    Q_PROPERTY(bool allSelected READ allSelected NOTIFY selectionChanged)
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY undoChanged)
    Q_PROPERTY(bool canRedo READ canRedo NOTIFY undoChanged)
    // Scrolling, in shown lines: the line at the top, how many lines there are
    // and about how many fit.
    Q_PROPERTY(int topLine READ topLine WRITE setTopLine NOTIFY rowsChanged)
    Q_PROPERTY(int shownLineCount READ shownLineCount NOTIFY rowsChanged)
    Q_PROPERTY(int lineCount READ lineCount NOTIFY rowsChanged)
    Q_PROPERTY(qreal pageLines READ pageLines NOTIFY rowsChanged)

public:
    // Characters above which the text is shown without colours. Colours
    // cost the same on every size for a frame or a keystroke (only the lines
    // on screen are coloured), but the first look far down reads every line
    // above it once for the scanner's state: about 0.13 s for a 5 MB profile
    // and 0.4 s for 8 MB in a Release build (bench/widgets/editor_page_bench,
    // on a busy machine). Up to 5 MB the page keeps its goals with colours
    // (first frame, keystroke, find); past 8 MB it no longer does, so the
    // limit leaves a 5 MB subscription some room and stops short of that.
    static constexpr qsizetype kColourLimit = 6 * 1024 * 1024;
    // The spaces Tab inserts.
    static constexpr int kIndentWidth = 2;
    // Characters put in before the first frame, then in each later turn: a
    // document takes about 0.1 s a megabyte (bench/widgets/editor_page_bench).
    static constexpr qsizetype kLoadPiece = 256 * 1024;

    explicit CodeView(QQuickItem *parent = nullptr);
    ~CodeView() override;

    // The text as it was given: lines joined by "\n", every other character as
    // it stands (the document's plain text would turn a no-break space into a
    // space, and a save would change the profile).
    [[nodiscard]] QString text() const;
    // Replaces the text and forgets the undo history, the folds and the selection.
    void setText(const QString &text);
    [[nodiscard]] int length() const { return _document.characterCount() - 1; }
    [[nodiscard]] bool loading() const { return !_unloaded.isEmpty(); }
    [[nodiscard]] QString language() const;
    void setLanguage(const QString &name);
    // Whether the text is small enough to be coloured.
    [[nodiscard]] bool highlighted() const;
    // Another limit than kColourLimit, for measuring where it should be.
    void setColourLimit(qsizetype characters);
    [[nodiscard]] bool readOnly() const { return _readOnly; }
    void setReadOnly(bool on);
    [[nodiscard]] bool cursorVisible() const { return !_readOnly && hasActiveFocus(); }
    [[nodiscard]] QFont font() const { return _font; }
    void setFont(const QFont &font);
    [[nodiscard]] QColor color() const { return _color; }
    void setColor(const QColor &color);
    [[nodiscard]] QColor selectionColor() const { return _selectionColor; }
    void setSelectionColor(const QColor &color);
    [[nodiscard]] QColor matchColor() const { return _matchColor; }
    void setMatchColor(const QColor &color);
    [[nodiscard]] QColor currentMatchColor() const { return _currentMatchColor; }
    void setCurrentMatchColor(const QColor &color);
    [[nodiscard]] qreal topPadding() const { return _topPadding; }
    void setTopPadding(qreal padding);
    [[nodiscard]] qreal leftPadding() const { return _leftPadding; }
    void setLeftPadding(qreal padding);
    [[nodiscard]] bool showMatches() const { return _showMatches; }
    void setShowMatches(bool on);

    [[nodiscard]] int cursorPosition() const { return _cursor.position(); }
    void setCursorPosition(int position);
    [[nodiscard]] int selectionStart() const { return _cursor.selectionStart(); }
    [[nodiscard]] int selectionEnd() const { return _cursor.selectionEnd(); }
    [[nodiscard]] QString selectedText() const;
    [[nodiscard]] bool allSelected() const;
    [[nodiscard]] bool canUndo() const { return _document.isUndoAvailable(); }
    [[nodiscard]] bool canRedo() const { return _document.isRedoAvailable(); }

    [[nodiscard]] int topLine() const;
    void setTopLine(int index);
    [[nodiscard]] int shownLineCount() const;
    [[nodiscard]] int lineCount() const { return _document.blockCount(); }
    [[nodiscard]] qreal pageLines() const;
    [[nodiscard]] qreal lineHeight() const;

    [[nodiscard]] QTextDocument *textDocument() { return &_document; }
    // Every match of the find, sorted; drawn while `showMatches` is on.
    void setMatches(QList<editor::TextMatch> matches);

    Q_INVOKABLE void undo();
    Q_INVOKABLE void redo();
    Q_INVOKABLE void copy();
    Q_INVOKABLE void cut();
    Q_INVOKABLE void paste();
    Q_INVOKABLE void selectAll();
    // Selects from `start` to `end`, the caret at `end`, and scrolls it into view.
    Q_INVOKABLE void select(int start, int end);
    Q_INVOKABLE void insert(int position, const QString &text);
    Q_INVOKABLE void remove(int start, int end);
    // The caret's box at `position` in this item, or an empty box when that
    // place is not on screen.
    Q_INVOKABLE QRectF positionToRectangle(int position);
    // The text position under a point of this item.
    Q_INVOKABLE int positionAt(qreal x, qreal y);

    // Folding: hides the lines after `first` up to `last`; a fold that starts
    // on `first` opens again.
    Q_INVOKABLE void toggleFold(int first, int last);
    Q_INVOKABLE bool isFolded(int line) const;

    // A line on screen, for the gutter.
    struct Row {
        int line = 0;      // from 0
        qreal y = 0;       // top of its first row, in this item
        qreal height = 0;  // of one row
        bool folded = false;
        bool operator==(const Row &) const = default;
    };
    [[nodiscard]] QList<Row> visibleRows();

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void textReplaced();
    void loadingChanged();
    // The text changed by an edit or a replacement.
    void edited();
    void languageChanged();
    void readOnlyChanged();
    void cursorVisibleChanged();
    void appearanceChanged();
    void selectionChanged();
    void undoChanged();
    // What is on screen moved: a scroll, an edit, a fold, a new size.
    void rowsChanged();
    void foldsChanged();
    // A right click at a point of this item.
    void contextMenuRequested(qreal x, qreal y);
    // The keyboard's find shortcut.
    void findRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    [[nodiscard]] QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    // Cursors at the starts of the fold's first and last lines: they move
    // with edits above them.
    struct Fold {
        QTextCursor first;
        QTextCursor last;
    };
    // A line laid out at the view's width with its colours.
    std::unique_ptr<QTextLayout> layoutOf(const QTextBlock &block);
    [[nodiscard]] int rowsOf(const QTextBlock &block);
    [[nodiscard]] qreal textWidth() const;
    void documentChanged(int position, int removed, int added);
    void hiddenChanged();
    void moveCursor(QTextCursor::MoveOperation op, bool select, int count = 1);
    void moveVertically(int rows, bool select);
    void afterCursorMove();
    void ensureCursorVisible();
    // Scrolls by up to `rows` rows (down when positive) and answers how many it moved.
    int scrollRows(int rows);
    [[nodiscard]] int rowCapacity() const;
    [[nodiscard]] QTextBlock nextShown(const QTextBlock &block) const;
    void openFoldsAround(int line);
    void insertTyped(const QString &text);
    // Takes up to one step of leading spaces off the cursor's line.
    void outdentLine();
    void changed();
    void loadNextPiece();
    // Whether a match runs exactly from `start` to `end`.
    [[nodiscard]] bool isMatch(int start, int end) const;

    QTextDocument _document;
    QString _unloaded;  // the rest of a long text, not yet in the document
    QTextCursor _cursor;
    editor::LineStates _states;
    QList<Fold> _folds;
    editor::HiddenLines _hidden;
    QList<editor::TextMatch> _matches;
    qsizetype _colourLimit = kColourLimit;
    int _topLineNumber = 0;  // the document line at the top
    int _topRow = 0;         // its first row shown
    bool _readOnly = false;
    bool _showMatches = false;
    bool _selecting = false;
    QFont _font;
    QColor _color{0x38, 0x3a, 0x42};
    QColor _selectionColor{0xe5, 0xe5, 0xe6};
    QColor _matchColor{0xf7, 0xe3, 0x9b};
    QColor _currentMatchColor{0xf2, 0xb5, 0x5c};
    qreal _topPadding = 0;
    qreal _leftPadding = 0;
    qreal _preferredX = -1;  // the column a vertical move keeps
    int _wheel = 0;          // eighths of a degree not yet scrolled
};
