#pragma once

// The measurements both layouts of the proxies page share: the height of a
// card cell and of a group header, and where a group's selected node sits in
// its grid. Cells are laid out with exactly these heights and the card fills
// its cell, so a scroll target computed here lands on the card itself.

#include "enum/enums.h"
#include "models/group.h"

#include <QList>
#include <QString>

#include <optional>

// One line of text in each style the cards and headers use, in logical pixels.
struct ProxyLineHeights {
    double labelSmall = 0;
    double bodySmall = 0;
    double bodyMedium = 0;
    double titleMedium = 0;

    // From the fonts the text is drawn with at this text scale.
    [[nodiscard]] static ProxyLineHeights atTextScale(double textScale);
    bool operator==(const ProxyLineHeights &) const = default;
};

inline constexpr double kProxyGridSpacing = 8;

[[nodiscard]] double proxyCellHeight(ProxyCardType type, const ProxyLineHeights &lines);
[[nodiscard]] double proxyListHeaderHeight(const ProxyLineHeights &lines);

// Position of the first node named `selected`, 0 when none is.
[[nodiscard]] qsizetype selectedProxyIndex(const QList<Proxy> &proxies, const QString &selected);
// The offset of the grid row holding `index`: row·h + (row − 1)·8, so the
// first row gives −8 (the grid's spacing above it is scrolled past too).
[[nodiscard]] double selectedRowOffset(qsizetype index, qint64 columns, double cellHeight);
// Where a tab page scrolls to show its selected row: 16 past the row's
// offset, at most the end; none when the page cannot scroll.
[[nodiscard]] std::optional<double> tabLocateTarget(double rowOffset, double maxScroll);
