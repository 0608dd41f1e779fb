/*
 * placeInWrap() is plain arithmetic from sizes to positions; ProxiesWrap feeds it the visible
 * children and applies the result. Setters, child changes and width changes only request a polish,
 * so several of them before a frame cost one layout, done in updatePolish().
 */
#include "views/proxies/proxies_wrap.h"

#include <algorithm>

// With width 100, spacing 10 and three pieces 40 wide, the first two fill 90; the third would
// reach 140, so it starts a second line.
WrapPlacement placeInWrap(const QList<QSizeF> &sizes, double width, WrapSpacing spacing) {
    WrapPlacement out;
    out.positions.resize(sizes.size());
    // A line is placed only once it is complete, because centring needs its final width: 90 used
    // of 100 gives a lead of 5.
    const auto finishLine = [&](qsizetype from, qsizetype to, double lineWidth, double top) {
        const double lead = spacing.centred ? std::max(0.0, (width - lineWidth) / 2) : 0;
        double x = lead;
        for (qsizetype i = from; i < to; ++i) {
            const double w = sizes.at(i).width();
            // Mirrors the left-to-right place: at x 0, a piece 40 wide in a width of 100 lands at
            // 60.
            out.positions[i] = QPointF(spacing.rightToLeft ? width - x - w : x, top);
            x += w + spacing.spacing;
        }
        out.width = std::max(out.width, lineWidth);
    };
    qsizetype lineStart = 0;
    double lineWidth = 0;
    double lineHeight = 0;
    double top = 0;
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        const QSizeF size = sizes.at(i);
        // The first piece of a line is never tested, so one that is too wide stays there instead
        // of leaving an empty line before it.
        if (i > lineStart && lineWidth + spacing.spacing + size.width() > width) {
            finishLine(lineStart, i, lineWidth, top);
            top += lineHeight + spacing.runSpacing;
            lineStart = i;
            lineWidth = 0;
            lineHeight = 0;
        }
        lineWidth += (i > lineStart ? spacing.spacing : 0) + size.width();
        lineHeight = std::max(lineHeight, size.height());
    }
    // The loop closes a line only when another begins, so the last one is closed here, with no run
    // spacing below it. Without pieces the size stays 0 by 0.
    if (lineStart < sizes.size()) {
        finishLine(lineStart, sizes.size(), lineWidth, top);
        out.height = top + lineHeight;
    }
    return out;
}

ProxiesWrap::ProxiesWrap(QQuickItem *parent) : QQuickItem(parent) {}

void ProxiesWrap::setSpacing(double spacing) {
    if (qFuzzyCompare(_spacing.spacing, spacing)) return;
    _spacing.spacing = spacing;
    changed();
}

void ProxiesWrap::setRunSpacing(double runSpacing) {
    if (qFuzzyCompare(_spacing.runSpacing, runSpacing)) return;
    _spacing.runSpacing = runSpacing;
    changed();
}

void ProxiesWrap::setCentred(bool centred) {
    if (_spacing.centred == centred) return;
    _spacing.centred = centred;
    changed();
}

void ProxiesWrap::setRightToLeft(bool rightToLeft) {
    if (_spacing.rightToLeft == rightToLeft) return;
    _spacing.rightToLeft = rightToLeft;
    changed();
}

void ProxiesWrap::changed() {
    polish();
    Q_EMIT layoutChanged();
}

void ProxiesWrap::watch(QQuickItem *child) {
    for (const auto signal : {&QQuickItem::implicitWidthChanged, &QQuickItem::implicitHeightChanged,
                              &QQuickItem::widthChanged, &QQuickItem::heightChanged, &QQuickItem::visibleChanged})
        connect(child, signal, this, &QQuickItem::polish, Qt::UniqueConnection);
}

void ProxiesWrap::itemChange(ItemChange change, const ItemChangeData &data) {
    if (change == ItemChildAddedChange) {
        watch(data.item);
        polish();
    } else if (change == ItemChildRemovedChange) {
        // A removed child may live on under another parent; its changes must no longer lay out
        // this wrap.
        disconnect(data.item, nullptr, this, nullptr);
        polish();
    }
    QQuickItem::itemChange(change, data);
}

void ProxiesWrap::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    // Positions depend on the width alone. The height can follow from the implicit size that
    // updatePolish() sets, so reacting to it would only repeat the layout.
    if (!qFuzzyCompare(newGeometry.width(), oldGeometry.width())) polish();
    QQuickItem::geometryChange(newGeometry, oldGeometry);
}

void ProxiesWrap::updatePolish() {
    QList<QQuickItem *> shown;
    QList<QSizeF> sizes;
    for (QQuickItem *child : childItems()) {
        if (!child->isVisible()) continue;
        shown.push_back(child);
        sizes.push_back(child->size());
    }
    const WrapPlacement placed = placeInWrap(sizes, width(), _spacing);
    for (qsizetype i = 0; i < shown.size(); ++i) shown.at(i)->setPosition(placed.positions.at(i));
    setImplicitSize(placed.width, placed.height);
}
