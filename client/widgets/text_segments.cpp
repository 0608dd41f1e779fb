#include "widgets/text_segments.h"

#include <QTextBoundaryFinder>

namespace TextSegments {

QList<int> boundaries(const QString &text, QAccessible::TextBoundaryType kind, bool whole) {
    const int length = int(text.size());
    if (length == 0) return {0};
    QTextBoundaryFinder::BoundaryType type = QTextBoundaryFinder::Grapheme;
    switch (kind) {
    case QAccessible::CharBoundary:
        break;
    case QAccessible::WordBoundary:
        type = QTextBoundaryFinder::Word;
        break;
    case QAccessible::SentenceBoundary:
        type = QTextBoundaryFinder::Sentence;
        break;
    default:  // a field has one line, one paragraph
        return {0, length};
    }
    if (whole && kind != QAccessible::CharBoundary) return {0, length};

    QList<int> out{0};
    QTextBoundaryFinder finder(type, text);
    // Each step moves forward or ends with -1; the count bounds it anyway.
    for (int step = 0, p = finder.toNextBoundary(); p > 0 && step <= length; ++step, p = finder.toNextBoundary()) {
        // Words are the runs between a word's start and end; what lies
        // between two words (spaces, punctuation) is one piece.
        const bool wordEdge =
            finder.boundaryReasons() & (QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem);
        if (type == QTextBoundaryFinder::Word && !wordEdge) continue;
        if (p > out.last() && p <= length) out.append(p);
    }
    if (out.last() != length) out.append(length);
    return out;
}

namespace {

// The index of the piece holding `offset`: the last piece for the end of the
// text, -1 for an empty text.
qsizetype pieceAt(const QList<int> &b, int offset) {
    const int length = b.last();
    if (length == 0) return -1;
    if (offset < 0 || offset >= length) return b.size() - 2;
    qsizetype i = 0;
    while (b[i + 1] <= offset) ++i;
    return i;
}

Segment piece(const QList<int> &b, qsizetype i) {
    if (i < 0 || i + 1 >= b.size()) return {};
    return {b[i], b[i + 1]};
}

}  // namespace

Segment at(const QList<int> &b, int offset) { return piece(b, pieceAt(b, offset)); }

Segment before(const QList<int> &b, int offset) {
    const qsizetype i = pieceAt(b, offset);
    return i <= 0 ? Segment{} : piece(b, i - 1);
}

Segment after(const QList<int> &b, int offset) {
    const qsizetype i = pieceAt(b, offset);
    return i < 0 ? Segment{} : piece(b, i + 1);
}

}  // namespace TextSegments
