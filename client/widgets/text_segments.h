#pragma once

#include <QAccessible>
#include <QList>
#include <QString>

// The pieces (characters, words, sentences) a screen reader moves by in a
// one-line text field, found so that every question ends: Qt's own search
// never ends on a text without a single word (dots, spaces, punctuation).
namespace TextSegments {

// A piece of the text: [start, end), or start == end == -1 where there is
// none (before the first piece, after the last, or an empty text).
struct Segment {
    int start = -1;
    int end = -1;
};

// The offsets where pieces of that kind begin and end, 0 and the text's
// length among them. `whole` keeps every kind but the character as one piece
// over the whole text: dots show no words, so none may be told.
[[nodiscard]] QList<int> boundaries(const QString &text, QAccessible::TextBoundaryType kind, bool whole);

// The piece holding `offset`, the one before it and the one after it
// (an offset of -1 or past the end means the end of the text).
[[nodiscard]] Segment at(const QList<int> &boundaries, int offset);
[[nodiscard]] Segment before(const QList<int> &boundaries, int offset);
[[nodiscard]] Segment after(const QList<int> &boundaries, int offset);

}  // namespace TextSegments
