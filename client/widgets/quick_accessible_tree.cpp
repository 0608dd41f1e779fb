#include "widgets/quick_accessible_tree.h"

#include <QAccessibleInterface>
#include <QQuickItem>
#include <QQuickWindow>

namespace QuickAccessibleTree {

namespace {

// Qt Quick makes an item's `Accessible` object a child of the item.
const QObject *accessibleOf(const QQuickItem *item) {
    if (item == nullptr) return nullptr;
    for (const QObject *child : item->children())
        if (child->inherits("QQuickAccessibleAttached")) return child;
    return nullptr;
}

void collect(const QQuickItem *item, QList<QQuickItem *> &out) {
    for (QQuickItem *child : item->childItems()) {
        if (heard(child)) out.append(child);
        else collect(child, out);
    }
}

}  // namespace

QVariant attached(const QQuickItem *item, const char *property) {
    const QObject *accessible = accessibleOf(item);
    return accessible ? accessible->property(property) : QVariant();
}

bool heard(const QQuickItem *item) {
    const QObject *accessible = accessibleOf(item);
    return accessible != nullptr && !accessible->property("ignored").toBool();
}

QList<QQuickItem *> children(const QQuickItem *item) {
    QList<QQuickItem *> out;
    if (item != nullptr) collect(item, out);
    return out;
}

QAccessibleInterface *parent(const QQuickItem *item) {
    QQuickWindow *window = item ? item->window() : nullptr;
    const QQuickItem *top = window ? window->contentItem() : nullptr;
    QQuickItem *above = item ? item->parentItem() : nullptr;
    while (above != nullptr && above != top && !heard(above)) above = above->parentItem();
    if (above == nullptr) return nullptr;
    // The window's own content item is no node: the window stands for it.
    if (above == top) return QAccessible::queryAccessibleInterface(window);
    return QAccessible::queryAccessibleInterface(above);
}

namespace {

// The item's own box, or its children's where it has no size of its own (a
// text with no words, a holder sized by nothing), in its coordinates; empty
// while nothing of it is drawn anywhere.
QRectF drawnBox(const QQuickItem *item) {
    if (item == nullptr || item->window() == nullptr || !item->isVisible()) return {};
    for (const QQuickItem *at = item; at != nullptr; at = at->parentItem())
        if (qFuzzyIsNull(at->opacity())) return {};
    const QRectF own(0, 0, item->width(), item->height());
    const QRectF box = own.isEmpty() ? const_cast<QQuickItem *>(item)->childrenRect() : own;
    return box.isEmpty() ? QRectF() : box;
}

}  // namespace

QRectF shownPart(const QQuickItem *item) {
    const QRectF box = drawnBox(item);
    if (box.isEmpty()) return {};
    QRectF part = item->mapRectToScene(box) & QRectF(QPointF(0, 0), item->window()->size());
    for (const QQuickItem *above = item->parentItem(); above != nullptr && !part.isEmpty(); above = above->parentItem())
        if (above->clip()) part &= above->mapRectToScene(QRectF(0, 0, above->width(), above->height()));
    return part.isEmpty() ? QRectF() : part;
}

void markUnseen(const QQuickItem *item, QAccessible::State &state) {
    if (drawnBox(item).isEmpty()) {
        state.invisible = true;
        state.offscreen = true;
    } else if (shownPart(item).isEmpty()) {
        state.offscreen = true;
    }
}

QRect screenRect(const QQuickItem *item) {
    const QRectF part = shownPart(item);
    if (part.isEmpty()) return {};
    // Each edge rounded on its own: side by side tabs of fractional widths
    // neither overlap nor stand out of their strip.
    const QRect edges(QPoint(qRound(part.left()), qRound(part.top())),
                      QPoint(qRound(part.right()) - 1, qRound(part.bottom()) - 1));
    return edges.translated(item->window()->mapToGlobal(QPoint(0, 0)));
}

QAccessible::State state(const QQuickItem *item) {
    QAccessible::State s;
    if (accessibleOf(item) == nullptr) return s;
    const auto flag = [item](const char *name) { return attached(item, name).toBool(); };
    s.checkable = flag("checkable");
    s.checked = flag("checked");
    s.editable = flag("editable");
    s.focusable = flag("focusable") || item->activeFocusOnTab();
    s.focused = flag("focused") || item->hasActiveFocus();
    s.multiLine = flag("multiLine");
    s.readOnly = flag("readOnly");
    s.selected = flag("selected");
    s.selectable = flag("selectable");
    s.pressed = flag("pressed");
    s.checkStateMixed = flag("checkStateMixed");
    s.defaultButton = flag("defaultButton");
    s.passwordEdit = flag("passwordEdit");
    s.selectableText = flag("selectableText");
    s.searchEdit = flag("searchEdit");
    const QQuickWindow *window = item->window();
    s.invisible = window == nullptr || !window->isVisible();
    s.offscreen = s.invisible;
    markUnseen(item, s);
    return s;
}

}  // namespace QuickAccessibleTree
