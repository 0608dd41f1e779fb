/*
 * Gathers the visible children with their attached spans, has computeLayout place them, and writes
 * the positions and sizes back. Changes to settings, spans, children or width meet in
 * scheduleLayout, which does nothing until the component is complete. The _laying flag marks a
 * running pass, so that the sizes it sets do not start another one.
 */
#include "widgets/masonry_grid.h"

#include "widgets/grid_layout.h"

#include <QtQml/qqml.h>

#include <algorithm>

GridItem::GridItem(QObject *parent) : QObject(parent) {}

void GridItem::setCrossAxisCellCount(int count) {
    // Zero and negative counts both mean unset, so a change from 0 to -1 compares equal and emits
    // nothing.
    const std::optional<int> next = count > 0 ? std::optional<int>(count) : std::nullopt;
    if (next == _crossAxisCellCount) return;
    _crossAxisCellCount = next;
    Q_EMIT spansChanged();
}

void GridItem::setMainAxisCellCount(int count) {
    const std::optional<int> next = count > 0 ? std::optional<int>(count) : std::nullopt;
    if (next == _mainAxisCellCount) return;
    _mainAxisCellCount = next;
    Q_EMIT spansChanged();
}

Grid::Grid(QQuickItem *parent) : QQuickItem(parent) { setImplicitSize(0, 0); }

GridItem *Grid::qmlAttachedProperties(QObject *object) {
    auto *item = new GridItem(object);  // owned by the child it is attached to
    if (auto *child = qobject_cast<QQuickItem *>(object)) {
        QObject::connect(item, &GridItem::spansChanged, child, [child] {
            // The parent is looked up when the span changes, so a child moved to another grid
            // updates the one it is in now, and a child outside a grid updates none.
            if (auto *grid = qobject_cast<Grid *>(child->parentItem())) grid->scheduleLayout();
        });
    }
    return item;
}

void Grid::setCrossAxisCount(int count) {
    if (count == _crossAxisCount) return;
    _crossAxisCount = count;
    scheduleLayout();
    Q_EMIT crossAxisCountChanged();
}

void Grid::setMainAxisSpacing(double spacing) {
    if (spacing == _mainAxisSpacing) return;
    _mainAxisSpacing = spacing;
    scheduleLayout();
    Q_EMIT mainAxisSpacingChanged();
}

void Grid::setCrossAxisSpacing(double spacing) {
    if (spacing == _crossAxisSpacing) return;
    _crossAxisSpacing = spacing;
    scheduleLayout();
    Q_EMIT crossAxisSpacingChanged();
}

void Grid::forceLayout() { performLayout(); }

void Grid::componentComplete() {
    QQuickItem::componentComplete();
    for (QQuickItem *child : childItems()) watch(child);
    // Run directly instead of through polish, so the implicit height is known as soon as the
    // component is complete.
    performLayout();
}

void Grid::itemChange(ItemChange change, const ItemChangeData &data) {
    QQuickItem::itemChange(change, data);
    if (change == ItemChildAddedChange) {
        watch(data.item);
        scheduleLayout();
    } else if (change == ItemChildRemovedChange) {
        // Drops what watch connected, or a child that has left would go on triggering layouts
        // here.
        disconnect(data.item, nullptr, this, nullptr);
        scheduleLayout();
    }
}

void Grid::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // computeLayout is given the width but not the height, so a new height only needs the clipping
    // worked out again.
    if (newGeometry.width() != oldGeometry.width()) scheduleLayout();
    else if (newGeometry.height() != oldGeometry.height()) {
        _overflow = height() != std::max(0.0, _contentHeight);
        setClip(_overflow);
    }
}

// A child that sizes itself (natural height) moves its neighbours when it
// grows; one placed in cells does not.
void Grid::watch(QQuickItem *child) {
    // A pass sets child widths, and wrapped text answers with a new implicit height; without this
    // check the pass would ask for the next one.
    connect(child, &QQuickItem::implicitHeightChanged, this, [this] {
        if (!_laying) scheduleLayout();
    });
    connect(child, &QQuickItem::visibleChanged, this, &Grid::scheduleLayout);
}

void Grid::scheduleLayout() {
    if (!isComponentComplete()) return;
    // polish() merges several changes into one layout before the next frame. Without a window no
    // frame would come to run it, so the layout happens at once.
    if (window()) polish();
    else performLayout();
}

void Grid::updatePolish() { performLayout(); }

// Repeaters and hidden items take no place, as in every Qt Quick positioner.
QList<QQuickItem *> Grid::placedChildren() const {
    QList<QQuickItem *> placed;
    for (QQuickItem *child : childItems())
        if (child->isVisible() && !child->inherits("QQuickRepeater")) placed.append(child);
    return placed;
}

void Grid::performLayout() {
    // Without a window, a layout requested by a child's reaction would run inside this pass; it is
    // dropped instead.
    if (_laying) return;
    _laying = true;
    const QList<QQuickItem *> children = placedChildren();
    QList<grid::ChildSpans> spans;
    spans.reserve(children.size());
    for (QQuickItem *child : children) {
        // Passing false avoids creating an attached object for a child that never set a span; such
        // a child gets the default spans.
        const auto *attached = qobject_cast<GridItem *>(qmlAttachedPropertiesObject<Grid>(child, false));
        spans.append(attached ? grid::ChildSpans{attached->crossSpan(), attached->mainSpan()} : grid::ChildSpans{});
    }
    const grid::Layout layout = grid::computeLayout(width(), _crossAxisCount, _mainAxisSpacing, _crossAxisSpacing,
                                                    spans, [&](int index, double w) {
                                                        QQuickItem *child = children[index];
                                                        // The width goes first because wrapped text derives
                                                        // its implicit height from it. The reset then drops
                                                        // the explicit height that setSize left in the last
                                                        // pass.
                                                        child->setWidth(w);
                                                        child->resetHeight();
                                                        return child->implicitHeight();
                                                    });
    for (int i = 0; i < children.size(); ++i) {
        children[i]->setPosition(layout.children[i].offset);
        children[i]->setSize(layout.children[i].size);
    }
    _contentHeight = layout.contentSize.height();
    // Must come before the comparison: a grid with no height of its own takes this value, so the
    // two match. With content of 300 in a fixed height of 200 they differ, and the children are
    // clipped.
    setImplicitHeight(std::max(0.0, _contentHeight));
    _overflow = height() != std::max(0.0, _contentHeight);
    setClip(_overflow);
    ++_layoutCount;
    // Cleared before the signal, so that a laidOut handler can ask for another layout and get it.
    _laying = false;
    Q_EMIT laidOut();
}

#include "moc_masonry_grid.cpp"
