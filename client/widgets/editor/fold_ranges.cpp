#include "widgets/editor/fold_ranges.h"

#include "widgets/editor/syntax_scan.h"

#include <QVarLengthArray>

#include <algorithm>

namespace editor {

namespace {

QList<QStringView> splitLines(QStringView text) {
    QList<QStringView> lines;
    lines.reserve(text.count(u'\n') + 1);
    qsizetype start = 0;
    while (true) {
        const qsizetype end = text.indexOf(u'\n', start);
        if (end < 0) break;
        lines.append(text.mid(start, end - start));
        start = end + 1;
    }
    lines.append(text.mid(start));
    return lines;
}

// How deep a YAML line sits: twice its indent, plus one for a line that opens
// a sequence entry, so "- a" at the indent of "key:" still falls inside it.
// Blank and comment-only lines have no depth (-1): they neither open nor close.
int yamlDepth(QStringView line) {
    qsizetype indent = 0;
    while (indent < line.size() && (line[indent] == u' ' || line[indent] == u'\t')) ++indent;
    if (indent == line.size() || line[indent] == u'#' || line[indent] == u'\r') return -1;
    const bool entry = line[indent] == u'-' && (indent + 1 == line.size() || line[indent + 1] == u' ');
    return int(indent) * 2 + (entry ? 1 : 0);
}

QList<FoldRange> yamlRanges(const QList<QStringView> &lines) {
    QList<FoldRange> ranges;
    // Lines whose blocks are still open, with their depths; each closes at the
    // last deeper line before a line no deeper than it.
    struct Open {
        qsizetype line;
        int depth;
        qsizetype lastInside;
    };
    QList<Open> open;
    const auto closeDownTo = [&](int depth) {
        while (!open.isEmpty() && open.last().depth >= depth) {
            const Open block = open.takeLast();
            if (block.lastInside > block.line) ranges.append({block.line, block.lastInside});
        }
    };
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int depth = yamlDepth(lines[i]);
        if (depth < 0) continue;
        closeDownTo(depth);
        for (Open &o : open) o.lastInside = i;
        open.append({i, depth, i});
    }
    closeDownTo(0);
    std::sort(ranges.begin(), ranges.end(), [](const FoldRange &a, const FoldRange &b) { return a.first < b.first; });
    return ranges;
}

QList<FoldRange> bracketRanges(Language language, const QList<QStringView> &lines) {
    QList<FoldRange> ranges;
    struct Open {
        QChar closer;
        qsizetype line;
    };
    QVarLengthArray<Open, 64> open;
    int state = plainState;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const LineScan scan = scanLine(language, lines[i], state);
        state = scan.endState;
        for (const Token &token : scan.tokens) {
            if (token.kind != TokenKind::bracket) continue;
            const QChar c = lines[i][token.start];
            if (c == u'{' || c == u'[') {
                open.append({c == u'{' ? QChar(u'}') : QChar(u']'), i});
                continue;
            }
            if (c != u'}' && c != u']') continue;
            // A closer pairs with the nearest opener of its kind; openers left
            // unclosed above it are dropped. A closer with no opener is ignored.
            qsizetype match = open.size() - 1;
            while (match >= 0 && open[match].closer != c) --match;
            if (match < 0) continue;
            if (i > open[match].line) ranges.append({open[match].line, i});
            open.resize(match);
        }
    }
    std::sort(ranges.begin(), ranges.end(), [](const FoldRange &a, const FoldRange &b) { return a.first < b.first; });
    // Two blocks opened on one line ("[{") fold as the wider one.
    QList<FoldRange> widest;
    for (const FoldRange &r : ranges) {
        if (!widest.isEmpty() && widest.last().first == r.first)
            widest.last().last = std::max(widest.last().last, r.last);
        else widest.append(r);
    }
    return widest;
}

}  // namespace

QList<FoldRange> foldRanges(Language language, QStringView text) {
    const QList<QStringView> lines = splitLines(text);
    if (language == Language::yaml) return yamlRanges(lines);
    return bracketRanges(language, lines);
}

}  // namespace editor
