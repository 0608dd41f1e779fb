#pragma once

#include <QAccessible>
#include <QList>
#include <QRect>
#include <QRectF>
#include <QVariant>

class QAccessibleInterface;
class QQuickItem;

// Where a Qt Quick item stands in the accessibility tree, read from the
// item's public side (its `Accessible` attached object and its items), for
// an interface the program builds itself instead of taking Qt Quick's.
namespace QuickAccessibleTree {

// A property of the item's `Accessible` attached object (name, description,
// role, ignored, and each state's flag); invalid where it has none.
[[nodiscard]] QVariant attached(const QQuickItem *item, const char *property);

// Heard by a reader: the item has an `Accessible` object and is not ignored.
[[nodiscard]] bool heard(const QQuickItem *item);

// The items heard under this one, through items that are not.
[[nodiscard]] QList<QQuickItem *> children(const QQuickItem *item);

// The nearest heard item above, or the window at the top.
[[nodiscard]] QAccessibleInterface *parent(const QQuickItem *item);

// The part of the item the eye can see, in the window's coordinates: its box
// (its children's, where it has no size of its own) within the window and
// every clipping item above it; empty while hidden, transparent, of no size,
// or scrolled out of a clipping list or pager. Qt Quick reports an item
// showing, and all of its box, wherever it lies.
[[nodiscard]] QRectF shownPart(const QQuickItem *item);

// An item drawn nowhere (hidden, transparent, of no size) is invisible; one
// drawn only outside the window or scrolled out of a clipping list is
// offscreen alone: still visible to a reader, who finds it scrolled away as
// a row below the fold, but not showing.
void markUnseen(const QQuickItem *item, QAccessible::State &state);

// The item's place on the screen, as far as it is seen; empty while it is not.
[[nodiscard]] QRect screenRect(const QQuickItem *item);

// The flags a reader hears from the `Accessible` object and the item itself
// (unseen, focusable, focused).
[[nodiscard]] QAccessible::State state(const QQuickItem *item);

}  // namespace QuickAccessibleTree
