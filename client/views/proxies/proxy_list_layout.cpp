/*
 * Stateless arithmetic for the list: buildProxyListLayout() sets the items end to end with a
 * running sum, and the other functions work from the resulting header offsets to find the pinned
 * header and the scroll targets.
 */
#include "views/proxies/proxy_list_layout.h"

#include "common/list_ext.h"

#include <algorithm>
#include <cmath>

ProxyListLayout buildProxyListLayout(const QList<Group> &groups, const StringSet &unfolded, qint64 columns,
                                     double headerHeight, double cellHeight) {
    // At least 1, because this is the step of the row loop below, which would not end with 0.
    const qsizetype perRow = qsizetype(std::max<qint64>(1, columns));
    ProxyListLayout layout;
    layout.headerOffsets.reserve(groups.size());
    double sum = 0;
    auto add = [&](ProxyListItemKind kind, qsizetype group, qsizetype firstNode, qsizetype nodeCount, double height) {
        layout.items.push_back({kind, group, firstNode, nodeCount, sum, height});
        sum += height;
    };
    for (qsizetype g = 0; g < groups.size(); ++g) {
        layout.headerOffsets.push_back(sum);
        add(ProxyListItemKind::header, g, 0, 0, headerHeight);
        add(ProxyListItemKind::gap, g, 0, 0, kProxyListGap);
        if (!unfolded.contains(groups.at(g).name)) continue;
        const qsizetype nodes = groups.at(g).all.size();
        // Five nodes in two columns give rows starting at 0, 2 and 4 with 2, 2 and 1 nodes.
        for (qsizetype first = 0; first < nodes; first += perRow) {
            add(ProxyListItemKind::cards, g, first, std::min(perRow, nodes - first), cellHeight);
            add(ProxyListItemKind::gap, g, 0, 0, kProxyListGap);
        }
    }
    layout.contentHeight = sum;
    return layout;
}

PinnedHeader pinnedHeaderAt(const QList<double> &headerOffsets, double scroll, double headerHeight) {
    const qsizetype i = DoubleListExt::findInterval(headerOffsets, scroll);
    // Nothing pinned (above the first header) is pushed by nothing either.
    if (i < 0 || i + 1 >= headerOffsets.size()) return {0, i};
    const double next = headerOffsets.at(i + 1);
    // The push starts once the next header is a header's height and a gap away. With headers 40
    // high and the next one at 200 it starts at 152, so scroll 160 pushes up by 8.
    const double pushFrom = next - headerHeight - kProxyListGap;
    const double pushUp = (scroll > pushFrom && scroll < next) ? scroll - pushFrom : 0;
    return {std::max(0.0, pushUp), i};
}

std::optional<double> revealHeaderTarget(double top, double headerHeight, const ScrollRange &range) {
    const double bottom = top + headerHeight;
    const double p = range.scroll;
    const double end = p + range.viewport;
    if (top >= p && bottom <= end) return std::nullopt;
    // The scroll offset that leaves 24 between the header's bottom and the lower edge of the
    // viewport.
    const double alignBottom = bottom - range.viewport + 24;
    double target = top;
    if (bottom <= p) {
        target = top;
    } else if (top >= end) {
        target = alignBottom;
    } else {
        // A partly visible header goes to the edge that cuts it. With top 90, height 40, scroll
        // 100 and viewport 300, the distances are 30 and 310, so the list scrolls back to 90.
        target = std::abs(bottom - p) >= std::abs(end - top) ? alignBottom : top;
    }
    // std::clamp needs its upper bound to be no lower than its lower one, so a maximum below the
    // minimum is raised to it.
    return std::clamp(target, range.min, std::max(range.min, range.max));
}

double groupHeaderOffset(const QList<double> &headerOffsets, qsizetype group, double maxScroll) {
    if (maxScroll <= 0 || group < 0 || group >= headerOffsets.size()) return 0;
    return headerOffsets.at(group);
}

double listLocateTarget(double headerOffset, double rowOffset, const ScrollRange &range) {
    return std::clamp(headerOffset + kProxyListGap + rowOffset, range.min, std::max(range.min, range.max));
}
