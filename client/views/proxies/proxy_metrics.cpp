/*
 * Turns font line heights into the fixed heights of cards and headers, and a node's position in
 * its grid into a scroll offset.
 */
#include "views/proxies/proxy_metrics.h"

#include "widgets/text_theme.h"

#include <QFontMetricsF>

#include <algorithm>

namespace {
double lineHeight(const char *style, double textScale) {
    return QFontMetricsF(textStyleSpec(QString::fromLatin1(style)).font(textScale)).height();
}
}  // namespace

// The values fill the struct by position, so their order has to match its fields.
ProxyLineHeights ProxyLineHeights::atTextScale(double textScale) {
    return {lineHeight("labelSmall", textScale), lineHeight("bodySmall", textScale),
            lineHeight("bodyMedium", textScale), lineHeight("titleMedium", textScale)};
}

// With bodyMedium 20, bodySmall 16 and labelSmall 14, expand gives 104, shrink 84 and min 64.
double proxyCellHeight(ProxyCardType type, const ProxyLineHeights &lines) {
    const double m = lines.bodyMedium;
    const double s = lines.bodySmall;
    switch (type) {
    case ProxyCardType::expand:
        return 2 * m + s + lines.labelSmall + 34;
    case ProxyCardType::shrink:
        return 2 * m + s + 28;
    case ProxyCardType::min:
        return m + s + 28;
    }
    return 2 * m + s + lines.labelSmall + 34;
}

double proxyListHeaderHeight(const ProxyLineHeights &lines) { return lines.titleMedium + lines.bodyMedium + 26; }

// An empty list gives 0 too, so the result does not prove that a node exists there.
qsizetype selectedProxyIndex(const QList<Proxy> &proxies, const QString &selected) {
    const auto it = std::find_if(proxies.cbegin(), proxies.cend(), [&](const Proxy &p) { return p.name == selected; });
    return it == proxies.cend() ? 0 : qsizetype(it - proxies.cbegin());
}

// Index 7 in 3 columns is row 2; with cells 60 high that gives 120 + 8 = 128. A column count below
// 1 is taken as 1.
double selectedRowOffset(qsizetype index, qint64 columns, double cellHeight) {
    const qint64 row = index / std::max<qint64>(1, columns);
    return double(row) * cellHeight + double(row - 1) * kProxyGridSpacing;
}

std::optional<double> tabLocateTarget(double rowOffset, double maxScroll) {
    if (maxScroll <= 0) return std::nullopt;
    return std::min(rowOffset + 16, maxScroll);
}
