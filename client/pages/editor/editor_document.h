#pragma once

// The text editor page's model over the document of its text view: the
// blocks that fold, whether the text differs from the one the page opened
// with, and find with its matches and current match (which it hands to the
// view to draw).

#include "enum/enums.h"
#include "pages/editor/code_view.h"
#include "widgets/editor/find_matches.h"
#include "widgets/editor/fold_ranges.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <chrono>

class QTextDocument;

class EditorDocument : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(CodeView *view READ view WRITE setView NOTIFY documentChanged)
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)
    Q_PROPERTY(QString initialText READ initialText WRITE setInitialText NOTIFY initialTextChanged)
    Q_PROPERTY(bool modified READ modified NOTIFY modifiedChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY findChanged)
    Q_PROPERTY(bool caseSensitive READ caseSensitive WRITE setCaseSensitive NOTIFY findChanged)
    Q_PROPERTY(bool regularExpression READ regularExpression WRITE setRegularExpression NOTIFY findChanged)
    Q_PROPERTY(int matchCount READ matchCount NOTIFY findChanged)
    Q_PROPERTY(int currentMatch READ currentMatch NOTIFY findChanged)
    Q_PROPERTY(int currentStart READ currentStart NOTIFY findChanged)
    Q_PROPERTY(int currentEnd READ currentEnd NOTIFY findChanged)

public:
    // How long typing pauses before folds and matches are found again.
    static constexpr std::chrono::milliseconds kSettle{300};

    explicit EditorDocument(QObject *parent = nullptr);
    ~EditorDocument() override;

    [[nodiscard]] CodeView *view() const { return _view; }
    void setView(CodeView *view);
    [[nodiscard]] QString language() const;
    void setLanguage(const QString &name);
    [[nodiscard]] const QString &initialText() const { return _initial; }
    void setInitialText(const QString &text);
    [[nodiscard]] bool modified() const { return _modified; }

    [[nodiscard]] const QString &query() const { return _query; }
    void setQuery(const QString &query);
    [[nodiscard]] bool caseSensitive() const { return _options.caseSensitive; }
    void setCaseSensitive(bool on);
    [[nodiscard]] bool regularExpression() const { return _options.regularExpression; }
    void setRegularExpression(bool on);
    // 0 when the search found nothing, also for a pattern that does not compile.
    [[nodiscard]] int matchCount() const { return int(_matches.size()); }
    // -1 with no match.
    [[nodiscard]] int currentMatch() const { return _current; }
    [[nodiscard]] int currentStart() const;
    [[nodiscard]] int currentEnd() const;
    [[nodiscard]] const QList<editor::TextMatch> &matches() const { return _matches; }
    [[nodiscard]] const QList<editor::FoldRange> &folds() const { return _folds; }
    [[nodiscard]] QTextDocument *textDocument() const;

    // Wrapping at both ends.
    Q_INVOKABLE void findNext();
    Q_INVOKABLE void findPrevious();
    // The current match becomes the first one at or after `position`.
    Q_INVOKABLE void findFrom(int position);
    // The line (from 0) whose fold starts there: its last line, or -1.
    Q_INVOKABLE int foldEnd(int line) const;

Q_SIGNALS:
    void documentChanged();
    void languageChanged();
    void initialTextChanged();
    void modifiedChanged();
    void findChanged();
    void foldsChanged();

private:
    void attach();
    void contentsChanged();
    void noteChange(int position, int removed, int added);
    [[nodiscard]] bool differsFromInitial(const QTextDocument &doc);
    void refind();
    void refold();

    QPointer<CodeView> _view;
    Language _language = Language::yaml;
    QString _initial;
    bool _modified = false;
    // How many characters at the start and at the end of the document are
    // known to equal the initial text's: an edit only shortens them, so a
    // keystroke compares the stretch between them, never the whole text.
    qsizetype _sameHead = 0;
    qsizetype _sameTail = 0;
    QString _query;
    editor::FindOptions _options;
    QList<editor::TextMatch> _matches;
    int _current = -1;
    QList<editor::FoldRange> _folds;
    QMetaObject::Connection _contents;
    QMetaObject::Connection _change;
    QMetaObject::Connection _loaded;
    QTimer _later;
};
