#include "support/quick_showing.h"

#include "support/quick_view.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QColor>
#include <QHash>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>

namespace pelko::testing::quick {

namespace {

// The part of `item` the window and the clipping items above it leave to be
// drawn, in scene coordinates; empty where none is. A holder of no size is
// drawn where its children are.
QRectF drawnPart(const QQuickItem *item) {
    const QQuickWindow *window = item->window();
    const QRectF box = item->width() > 0 && item->height() > 0 ? QRectF(0, 0, item->width(), item->height())
                                                               : const_cast<QQuickItem *>(item)->childrenRect();
    QRectF part = item->mapRectToScene(box);
    if (window != nullptr) part &= QRectF(QPointF(0, 0), window->size());
    for (const QQuickItem *above = item->parentItem(); above != nullptr; above = above->parentItem())
        if (above->clip()) part &= above->mapRectToScene(QRectF(0, 0, above->width(), above->height()));
    return part;
}

double effectiveOpacity(const QQuickItem *item) {
    double opacity = 1;
    for (const QQuickItem *at = item; at != nullptr; at = at->parentItem()) opacity *= at->opacity();
    return opacity;
}

// Items in the order the scene graph draws them: below a parent, children of
// negative z first, then the parent, then the rest, each by z in order.
void paintOrder(QQuickItem *item, QList<QQuickItem *> &out) {
    QList<QQuickItem *> children = item->childItems();
    std::stable_sort(children.begin(), children.end(),
                     [](const QQuickItem *a, const QQuickItem *b) { return a->z() < b->z(); });
    for (QQuickItem *child : children)
        if (child->z() < 0) paintOrder(child, out);
    out.append(item);
    for (QQuickItem *child : children)
        if (child->z() >= 0) paintOrder(child, out);
}

bool opaqueRectangle(const QQuickItem *item) {
    if (!item->inherits("QQuickRectangle") || !item->isVisible()) return false;
    return item->property("color").value<QColor>().alpha() == 255 && effectiveOpacity(item) > 0.99;
}

QString rectText(const QRectF &r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

struct Scene {
    QQuickWindow &window;
    const QQuickItem *root;
    QList<QQuickItem *> drawn;  // paint order
    QHash<const QQuickItem *, qsizetype> place;
    QStringList out;

    // An opaque rectangle drawn after `item`, not its own, over all of `part`.
    const QQuickItem *coverOf(const QQuickItem *item, const QRectF &part) const {
        for (qsizetype i = place.value(item, drawn.size()) + 1; i < drawn.size(); ++i) {
            const QQuickItem *over = drawn[i];
            if (item->isAncestorOf(over) || !opaqueRectangle(over)) continue;
            if (drawnPart(over).contains(part)) return over;
        }
        return nullptr;
    }

    void judge(QAccessibleInterface *node, const QQuickItem *item) {
        const QString who = QStringLiteral("%1 \"%2\"").arg(itemName(*item), node->text(QAccessible::Name));
        const QRectF part = drawnPart(item);
        const QRect reported = node->rect().translated(-window.mapToGlobal(QPoint(0, 0)));
        if (part.isEmpty() || qFuzzyIsNull(effectiveOpacity(item))) {
            out.append(who + QStringLiteral(": showing at %1, drawn nowhere").arg(rectText(reported)));
            return;
        }
        if (!part.adjusted(-1, -1, 1, 1).contains(QRectF(reported))) {
            out.append(who + QStringLiteral(": showing at %1, drawn at %2").arg(rectText(reported), rectText(part)));
            return;
        }
        if (const QQuickItem *cover = coverOf(item, part))
            out.append(who + QStringLiteral(": showing at %1, under %2").arg(rectText(part), itemName(*cover)));
    }

    void walk(QAccessibleInterface *node, int depth) {
        // Deep enough for any page; a cycle in a broken tree ends here.
        if (node == nullptr || depth > 80) return;
        for (int i = 0; i < node->childCount(); ++i) {
            QAccessibleInterface *child = node->child(i);
            if (child == nullptr || !child->isValid()) continue;
            const QAccessible::State state = child->state();
            const auto *item = qobject_cast<const QQuickItem *>(child->object());
            if (item != nullptr && !state.invisible && !state.offscreen &&
                (root == nullptr || root == item || root->isAncestorOf(item)))
                judge(child, item);
            walk(child, depth + 1);
        }
    }
};

}  // namespace

QStringList falselyShown(QQuickWindow &window, const QQuickItem *root) {
    Scene scene{window, root, {}, {}, {}};
    paintOrder(window.contentItem(), scene.drawn);
    for (qsizetype i = 0; i < scene.drawn.size(); ++i) scene.place.insert(scene.drawn[i], i);
    scene.walk(QAccessible::queryAccessibleInterface(&window), 0);
    return scene.out;
}

}  // namespace pelko::testing::quick
