#pragma once

// Which lines of a text folding hides, and the arithmetic between a line's
// number and its place among the lines still shown. The hidden spans are few
// (one per folded block), so each question walks them instead of keeping a
// table as long as the text.

#include <QList>

namespace editor {

class HiddenLines {
public:
    // Spans of hidden lines, inclusive, counted from 0; they may overlap or
    // nest (a fold inside a folded block) and come in any order.
    struct Span {
        int first = 0;
        int last = 0;
        bool operator==(const Span &) const = default;
    };

    HiddenLines() = default;
    explicit HiddenLines(QList<Span> spans);

    [[nodiscard]] bool isEmpty() const { return _spans.isEmpty(); }
    [[nodiscard]] bool hides(int line) const;
    // How many of `lineCount` lines are shown.
    [[nodiscard]] int shownCount(int lineCount) const;
    // The line shown at place `index` (from 0).
    [[nodiscard]] int lineAt(int index) const;
    // The place of `line` among the shown lines; a hidden line takes the
    // place of the shown line above it.
    [[nodiscard]] int indexOf(int line) const;
    // The first shown line after `line`.
    [[nodiscard]] int next(int line) const;
    // The last shown line before `line`, or -1.
    [[nodiscard]] int previous(int line) const;

private:
    QList<Span> _spans;  // sorted, merged, none empty
};

}  // namespace editor
