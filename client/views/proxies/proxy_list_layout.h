#pragma once

// The list layout of the proxies page as one flat list of items with fixed
// heights: each group's header and a gap, then, for an unfolded group, its
// rows of cards each followed by a gap. Offsets are summed here once, so the
// view never measures a delegate, the pinned header knows where the next
// header starts, and a scroll target is exact before anything is drawn.

#include "models/group.h"
#include "models/state/string_set.h"

#include <QList>

#include <optional>

enum class ProxyListItemKind { header, gap, cards };

struct ProxyListItem {
    ProxyListItemKind kind = ProxyListItemKind::gap;
    qsizetype group = 0;      // position among the groups shown
    qsizetype firstNode = 0;  // cards: the row's first node in the group
    qsizetype nodeCount = 0;  // cards: nodes in this row (a short last row leaves empty cells)
    double offset = 0;        // from the start of the list's content
    double height = 0;
};

struct ProxyListLayout {
    QList<ProxyListItem> items;
    QList<double> headerOffsets;  // one per group, in group order
    double contentHeight = 0;
};

inline constexpr double kProxyListGap = 8;

[[nodiscard]] ProxyListLayout buildProxyListLayout(const QList<Group> &groups, const StringSet &unfolded,
                                                   qint64 columns, double headerHeight, double cellHeight);

// The header pinned above the list at scroll offset `scroll`: which group's
// (−1 for none) and how far the next header pushes it up.
struct PinnedHeader {
    double pushUp = 0;
    qsizetype index = -1;
    bool operator==(const PinnedHeader &) const = default;
};
[[nodiscard]] PinnedHeader pinnedHeaderAt(const QList<double> &headerOffsets, double scroll, double headerHeight);

struct ScrollRange {
    double scroll = 0;  // where the list is now
    double viewport = 0;
    double min = 0;
    double max = 0;
};

// Where the list jumps so a header from `top` is wholly in view before its
// group folds or unfolds; none when it already is.
[[nodiscard]] std::optional<double> revealHeaderTarget(double top, double headerHeight, const ScrollRange &range);

// A group's header offset as fold and locate use it: 0 while the list cannot
// scroll or for a group not shown.
[[nodiscard]] double groupHeaderOffset(const QList<double> &headerOffsets, qsizetype group, double maxScroll);

// Where locate scrolls to: past the header and its gap to the selected row.
[[nodiscard]] double listLocateTarget(double headerOffset, double rowOffset, const ScrollRange &range);
