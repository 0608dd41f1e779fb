/*
 * Keeps the folded spans as a sorted list of separate spans with at least one shown line between
 * neighbours, then answers questions by walking that list. The walks that stop early, and the
 * jumps that cross a span in one step, give right answers only because the constructor sorted and
 * merged first.
 */
#include "widgets/editor/hidden_lines.h"

#include <algorithm>

namespace editor {

HiddenLines::HiddenLines(QList<Span> spans) {
    std::sort(spans.begin(), spans.end(), [](const Span &a, const Span &b) { return a.first < b.first; });
    for (const Span &span : spans) {
        if (span.last < span.first) continue;
        // The + 1 joins spans that merely touch: 2-4 and 5-7 become 2-7, so the line after a
        // stored span is always a shown one.
        if (!_spans.isEmpty() && span.first <= _spans.last().last + 1)
            _spans.last().last = std::max(_spans.last().last, span.last);
        else _spans.append(span);
    }
}

bool HiddenLines::hides(int line) const {
    return std::any_of(_spans.cbegin(), _spans.cend(),
                       [line](const Span &s) { return s.first <= line && line <= s.last; });
}

int HiddenLines::shownCount(int lineCount) const {
    int shown = lineCount;
    for (const Span &s : _spans) {
        if (s.first >= lineCount) break;
        shown -= std::min(s.last, lineCount - 1) - s.first + 1;
    }
    return shown;
}

int HiddenLines::lineAt(int index) const {
    int line = index;
    for (const Span &s : _spans) {
        if (line < s.first) break;
        line += s.last - s.first + 1;
    }
    return line;
}

int HiddenLines::indexOf(int line) const {
    int index = line;
    for (const Span &s : _spans) {
        if (line < s.first) break;
        // Inside a span: the place of the shown line just above it.
        if (line <= s.last) return index - (line - s.first) - 1;
        index -= s.last - s.first + 1;
    }
    return index;
}

int HiddenLines::next(int line) const {
    int candidate = line + 1;
    for (const Span &s : _spans)
        if (s.first <= candidate && candidate <= s.last) candidate = s.last + 1;
    return candidate;
}

int HiddenLines::previous(int line) const {
    int candidate = line - 1;
    for (auto it = _spans.crbegin(); it != _spans.crend(); ++it)
        if (it->first <= candidate && candidate <= it->last) candidate = it->first - 1;
    return candidate;
}

}  // namespace editor
