/*
 * Follows a view's text and works out whether it differs from the initial text, where it folds and
 * where the find matches. Each edit arrives as two signals: the first narrows the stretches known
 * to be equal, the second compares what is left and restarts a timer. Folds and matches are read
 * again from the whole text when that timer runs out, so until then they may describe the text
 * before the edit. A new view or language reconnects and recomputes everything, while a new query
 * or option searches at once.
 */
#include "pages/editor/editor_document.h"

#include "pages/editor/code_view.h"

#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

EditorDocument::EditorDocument(QObject *parent) : QObject(parent) {
    // Folds and matches follow edits once the typing pauses: each pass reads
    // the whole text, which a keystroke in a large profile cannot afford.
    _later.setSingleShot(true);
    _later.setInterval(kSettle);
    connect(&_later, &QTimer::timeout, this, [this] {
        refold();
        refind();
    });
}

EditorDocument::~EditorDocument() {
    // The base class would cut these connections too, but only after this class's members are
    // gone.
    disconnect(_contents);
    disconnect(_change);
    disconnect(_loaded);
}

QTextDocument *EditorDocument::textDocument() const { return _view ? _view->textDocument() : nullptr; }

void EditorDocument::setView(CodeView *view) {
    if (_view == view) return;
    _view = view;
    attach();
    Q_EMIT documentChanged();
}

QString EditorDocument::language() const { return pelko::enumName(_language); }

void EditorDocument::setLanguage(const QString &name) {
    // An unknown name leaves the current language in place.
    const auto parsed = pelko::enumFromName<Language>(name);
    if (!parsed || *parsed == _language) return;
    _language = *parsed;
    attach();
    Q_EMIT languageChanged();
}

void EditorDocument::setInitialText(const QString &text) {
    if (_initial == text) return;
    _initial = text;
    // Both counts were measured against the old initial text and mean nothing for the new one.
    _sameHead = _sameTail = 0;
    contentsChanged();
    Q_EMIT initialTextChanged();
}

void EditorDocument::attach() {
    // Dropping the old connections first lets attach run again on the same document, as a language
    // change does, without handling each edit twice.
    disconnect(_contents);
    disconnect(_change);
    disconnect(_loaded);
    _sameHead = _sameTail = 0;
    QTextDocument *doc = textDocument();
    if (!doc) return;
    // Told before contentsChanged for the same edit.
    _change = connect(doc, &QTextDocument::contentsChange, this, &EditorDocument::noteChange);
    _contents = connect(doc, &QTextDocument::contentsChanged, this, [this] {
        contentsChanged();
        _later.start();
    });
    // Edits are not compared during loading, so the end of it needs a comparison of its own, from
    // scratch.
    _loaded = connect(_view, &CodeView::loadingChanged, this, [this] {
        _sameHead = _sameTail = 0;
        contentsChanged();
    });
    contentsChanged();
    refold();
    refind();
}

void EditorDocument::contentsChanged() {
    // A text still going in is not an edit.
    if (_view && _view->loading()) return;
    QTextDocument *doc = textDocument();
    const bool modified = doc && differsFromInitial(*doc);
    if (modified == _modified) return;
    _modified = modified;
    Q_EMIT modifiedChanged();
}

// Counts only shrink here; differsFromInitial raises them. One character replaced at 40 in an
// equal text of 100 leaves 40 at the head and 100 - 41 = 59 at the tail. The removed count is not
// needed, since the tail is measured from the end.
void EditorDocument::noteChange(int position, int /*removed*/, int added) {
    // Counts may take in the document's closing separator; a stretch known
    // too short only costs a longer comparison.
    const qsizetype after = std::max<qsizetype>(0, position) + std::max(0, added);
    const qsizetype length = textDocument() ? textDocument()->characterCount() - 1 : 0;
    _sameHead = std::min<qsizetype>(_sameHead, std::max(0, position));
    _sameTail = std::min<qsizetype>(_sameTail, std::max<qsizetype>(0, length - after));
}

namespace {

// The document's characters as the page saves them (CodeView::text()):
// blocks joined by "\n", every other character as it stands.
void asSavedText(QString &text) { text.replace(QChar::ParagraphSeparator, u'\n'); }

}  // namespace

bool EditorDocument::differsFromInitial(const QTextDocument &doc) {
    const qsizetype length = doc.characterCount() - 1;
    // Most edits change the length, and then nothing is compared.
    if (length != _initial.size()) return true;
    // Only the stretch between the known ends is read: a head of 40 and a tail of 59 in 100
    // characters leave just character 40. The ends may overlap, so the upper bound is kept from
    // falling below the lower.
    const qsizetype from = std::min(_sameHead, length);
    const qsizetype to = std::max(from, length - std::min(_sameTail, length));
    if (from < to) {
        QTextCursor cursor(const_cast<QTextDocument *>(&doc));
        cursor.setPosition(int(from));
        cursor.setPosition(int(to), QTextCursor::KeepAnchor);
        QString middle = cursor.selectedText();
        // selectedText puts a paragraph separator between blocks where the initial text has "\n";
        // unconverted, every line break would count as a difference.
        asSavedText(middle);
        const QStringView initial = QStringView(_initial).mid(from, to - from);
        if (middle.size() != initial.size()) return true;
        const auto first = std::mismatch(middle.cbegin(), middle.cend(), initial.cbegin());
        if (first.first != middle.cend()) {
            // Known equal up to the first difference and after the last one.
            const auto last = std::mismatch(middle.crbegin(), middle.crend(), initial.crbegin());
            // If 40 to 50 of 100 was compared, with the first difference at index 3 and two equal
            // characters at its end, the head becomes 43 and the tail 50 + 2 = 52.
            _sameHead = from + (first.first - middle.cbegin());
            _sameTail = (length - to) + (last.first - middle.crbegin());
            return true;
        }
    }
    _sameHead = _sameTail = length;
    return false;
}

void EditorDocument::refold() {
    QTextDocument *doc = textDocument();
    QList<editor::FoldRange> folds =
        doc ? editor::foldRanges(_language, doc->toPlainText()) : QList<editor::FoldRange>{};
    if (folds == _folds) return;
    _folds = std::move(folds);
    Q_EMIT foldsChanged();
}

// The binary search relies on the folds being sorted by first line. Answers -1 when none starts on
// this line.
int EditorDocument::foldEnd(int line) const {
    const auto it = std::lower_bound(_folds.cbegin(), _folds.cend(), qsizetype(line),
                                     [](const editor::FoldRange &r, qsizetype l) { return r.first < l; });
    return it != _folds.cend() && it->first == line ? int(it->last) : -1;
}

void EditorDocument::setQuery(const QString &query) {
    if (_query == query) return;
    _query = query;
    refind();
}

void EditorDocument::setCaseSensitive(bool on) {
    if (_options.caseSensitive == on) return;
    _options.caseSensitive = on;
    refind();
}

void EditorDocument::setRegularExpression(bool on) {
    if (_options.regularExpression == on) return;
    _options.regularExpression = on;
    refind();
}

void EditorDocument::refind() {
    QTextDocument *doc = textDocument();
    // Read before the matches are replaced, because the current index belongs to the old list.
    const int keepFrom = currentStart();
    const Result<QList<editor::TextMatch>> found =
        doc ? editor::findMatches(doc->toPlainText(), _query, _options) : Result<QList<editor::TextMatch>>{};
    // A pattern that does not compile finds nothing.
    _matches = found ? found.value() : QList<editor::TextMatch>{};
    if (_view) _view->setMatches(_matches);
    _current = -1;
    // Keeps the find near its place: if the current match began at 50 and the new ones are at 10
    // and 60, the one at 60 becomes current.
    findFrom(std::max(keepFrom, 0));
}

void EditorDocument::findFrom(int position) {
    const auto it = std::lower_bound(_matches.cbegin(), _matches.cend(), qsizetype(position),
                                     [](const editor::TextMatch &m, qsizetype p) { return m.start < p; });
    // Past the last match the search wraps to the first; -1 stands for no match at all.
    _current = _matches.isEmpty() ? -1 : it == _matches.cend() ? 0 : int(it - _matches.cbegin());
    Q_EMIT findChanged();
}

void EditorDocument::findNext() {
    _current = editor::stepMatch(_current, matchCount(), editor::FindStep::next);
    Q_EMIT findChanged();
}

void EditorDocument::findPrevious() {
    _current = editor::stepMatch(_current, matchCount(), editor::FindStep::previous);
    Q_EMIT findChanged();
}

int EditorDocument::currentStart() const { return _current < 0 ? -1 : int(_matches.at(_current).start); }

// The end is exclusive: a match at 10 of length 4 gives 14.
int EditorDocument::currentEnd() const {
    return _current < 0 ? -1 : int(_matches.at(_current).start + _matches.at(_current).length);
}
