/*
 * Collects the matches of a query and steps through them by index. findMatches settles an empty
 * query first, then uses either a plain indexOf scan or QRegularExpression, and only a pattern
 * that does not compile gives an error. stepMatch works from index and count alone, so it needs
 * neither the text nor the matches.
 */
#include "widgets/editor/find_matches.h"

#include <QRegularExpression>

namespace editor {

namespace {

QList<TextMatch> plainMatches(const QString &text, const QString &query, Qt::CaseSensitivity sensitivity) {
    QList<TextMatch> matches;
    qsizetype from = 0;
    while (true) {
        const qsizetype at = text.indexOf(query, from, sensitivity);
        if (at < 0) break;
        matches.append({at, query.size()});
        // Resuming behind the match keeps matches apart: "aa" in "aaaa" is found at 0 and 2, not
        // at 1. The loop advances only because findMatches has already turned away an empty query.
        from = at + query.size();
    }
    return matches;
}

}  // namespace

Result<QList<TextMatch>> findMatches(const QString &text, const QString &query, FindOptions options) {
    if (query.isEmpty()) return Result<QList<TextMatch>>::success({});
    if (!options.regularExpression)
        return Result<QList<TextMatch>>::success(
            plainMatches(text, query, options.caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive));

    QRegularExpression::PatternOptions patternOptions = QRegularExpression::MultilineOption;
    if (!options.caseSensitive) patternOptions |= QRegularExpression::CaseInsensitiveOption;
    const QRegularExpression pattern(query, patternOptions);
    if (!pattern.isValid()) return Result<QList<TextMatch>>::error(pattern.errorString());
    QList<TextMatch> matches;
    QRegularExpressionMatchIterator it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        if (match.capturedLength() > 0) matches.append({match.capturedStart(), match.capturedLength()});
    }
    return Result<QList<TextMatch>>::success(std::move(matches));
}

int stepMatch(int current, int count, FindStep step) {
    if (count <= 0) return -1;
    // An index left over from a longer list counts as none: with 3 matches, a current of 5 steps
    // to 0 for next and to 2 for previous.
    if (current < 0 || current >= count) return step == FindStep::next ? 0 : count - 1;
    if (step == FindStep::next) return current + 1 == count ? 0 : current + 1;
    return current == 0 ? count - 1 : current - 1;
}

}  // namespace editor
