#pragma once

// Find over the editor's text: every match of a query, plain or a regular
// expression, with or without case, and the wrap-around step between them.

#include "common/result.h"

#include <QList>
#include <QString>

namespace editor {

struct FindOptions {
    bool caseSensitive = false;
    bool regularExpression = false;
};

struct TextMatch {
    qsizetype start = 0;
    qsizetype length = 0;
    bool operator==(const TextMatch &) const = default;
};

// The matches in order, not overlapping. An empty query has none; a regular
// expression that does not compile is an error carrying the reason. Matches
// of no length (a pattern such as "x*" between two characters) are skipped:
// there is nothing to show or select. "^" and "$" mark the ends of lines.
[[nodiscard]] Result<QList<TextMatch>> findMatches(const QString &text, const QString &query, FindOptions options);

enum class FindStep { next, previous };

// The match after (or before) `current` among `count`, wrapping at both ends;
// with none current the first (or last). -1 when there is no match.
[[nodiscard]] int stepMatch(int current, int count, FindStep step);

}  // namespace editor
