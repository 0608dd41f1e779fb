/*
 * Checks the layout of a Qt Quick item tree in two ways, each giving lines of text where an empty
 * list means no finding. cutOff walks down the shown items and, for each text or button, lets
 * blocked climb back to the area, testing its rectangle on the way. overlapping gathers the
 * keyboard-reachable buttons and compares their scene rectangles pair by pair. Both allow the same
 * slack, and neither changes the items.
 */
#include "support/quick_fit.h"

#include <QRectF>
#include <QVariant>

namespace pelko::testing::quick {

namespace {

// Half a pixel of a neighbour's rounding is no cut.
constexpr qreal kSlack = 1.0;

bool inside(const QRectF &inner, const QRectF &outer) {
    return inner.left() >= outer.left() - kSlack && inner.top() >= outer.top() - kSlack &&
           inner.right() <= outer.right() + kSlack && inner.bottom() <= outer.bottom() + kSlack;
}

// What a user reads or presses; their frames and fillers may overhang.
bool counts(const QQuickItem &item) {
    return item.inherits("QQuickText") || item.inherits("QQuickTextInput") || item.inherits("QQuickTextEdit") ||
           item.inherits("QQuickAbstractButton");
}

// The flickable whose content item `item` is, or null.
const QQuickItem *flickableOf(const QQuickItem &item) {
    const QQuickItem *parent = item.parentItem();
    if (!parent || !parent->inherits("QQuickFlickable")) return nullptr;
    // A flickable can also have direct children that don't scroll, such as an overlay; those are
    // treated as ordinary items.
    return parent->property("contentItem").value<QQuickItem *>() == &item ? parent : nullptr;
}

// The scrollable extent of a flickable's content, in its content item's
// coordinates; none when the user cannot move it.
QRectF reachable(const QQuickItem &flickable) {
    const QRectF view(0, 0, flickable.width(), flickable.height());
    if (!flickable.property("interactive").toBool()) return view;
    // Content smaller than the view, or with no size set, still leaves the whole view usable. A
    // view 300 high with content 900 high gives 900.
    const qreal width = std::max(view.width(), flickable.property("contentWidth").toReal());
    const qreal height = std::max(view.height(), flickable.property("contentHeight").toReal());
    return {flickable.property("originX").toReal(), flickable.property("originY").toReal(), width, height};
}

// Empty when `item` can be seen whole from `area`, else where it stops.
QString blocked(const QQuickItem &item, const QQuickItem &area) {
    // Rewritten at each step into the coordinates of the ancestor reached, so every test compares
    // like with like.
    QRectF rect(0, 0, item.width(), item.height());
    const QQuickItem *at = &item;
    while (at != &area) {
        const QQuickItem *parent = at->parentItem();
        // Reached when the area is no ancestor of the item: nothing is reported then, so callers
        // have to pass a real ancestor.
        if (!parent) return {};
        rect = at->mapRectToItem(parent, rect);
        if (const QQuickItem *flickable = flickableOf(*parent)) {
            // The content item moves with the scroll: its own rectangle is
            // the scrolled one, so the extent is measured from its origin.
            if (!inside(rect, reachable(*flickable)))
                return QStringLiteral("beyond the scroll of ") + flickable->objectName();
            // Having passed the scroll test, the item can be brought into view, so from here on
            // the viewport stands for it. An item at y 800 in a 300 high flickable is then judged
            // by whether those 300 pixels can be seen.
            rect = QRectF(0, 0, flickable->width(), flickable->height());
            at = flickable;
            continue;
        }
        // The area is left out here because the last check covers it, whether it clips or not.
        if (parent != &area && parent->clip() && !inside(rect, QRectF(0, 0, parent->width(), parent->height())))
            return QStringLiteral("clipped by ") + (parent->objectName().isEmpty()
                                                        ? QString::fromLatin1(parent->metaObject()->className())
                                                        : parent->objectName());
        at = parent;
    }
    return inside(rect, QRectF(0, 0, area.width(), area.height())) ? QString() : QStringLiteral("beyond the page");
}

void walk(const QQuickItem &item, const QQuickItem &area, QStringList &out) {
    // Ends the whole branch, since children of a transparent item are transparent as well.
    if (!item.isVisible() || item.opacity() <= 0) return;
    if (counts(item) && item.width() > 0 && item.height() > 0) {
        if (const QString why = blocked(item, area); !why.isEmpty()) {
            const QString name =
                item.objectName().isEmpty() ? QString::fromLatin1(item.metaObject()->className()) : item.objectName();
            const QRectF scene = item.mapRectToScene(QRectF(0, 0, item.width(), item.height()));
            out << QStringLiteral("%1 \"%2\" at %3,%4 %5x%6: %7")
                       .arg(name, item.property("text").toString())
                       .arg(scene.x())
                       .arg(scene.y())
                       .arg(scene.width())
                       .arg(scene.height())
                       .arg(why);
        }
    }
    // Children are visited even below a reported item, so a button that is cut off and the text in
    // it can each give a line.
    for (const QQuickItem *child : item.childItems()) walk(*child, area, out);
}

bool reachableControl(const QQuickItem &item) {
    return item.inherits("QQuickAbstractButton") && item.activeFocusOnTab() && item.width() > 0 && item.height() > 0;
}

void controls(const QQuickItem &item, QList<const QQuickItem *> &out) {
    if (!item.isVisible() || item.opacity() <= 0) return;
    if (reachableControl(item)) out.append(&item);
    for (const QQuickItem *child : item.childItems()) controls(*child, out);
}

QString described(const QQuickItem &item, const QRectF &scene) {
    const QString name =
        item.objectName().isEmpty() ? QString::fromLatin1(item.metaObject()->className()) : item.objectName();
    return QStringLiteral("%1 \"%2\" at %3,%4 %5x%6")
        .arg(name, item.property("text").toString())
        .arg(scene.x())
        .arg(scene.y())
        .arg(scene.width())
        .arg(scene.height());
}

}  // namespace

QStringList overlapping(const QQuickItem &part) {
    QList<const QQuickItem *> found;
    controls(part, found);
    QList<QRectF> rects;
    // Controls may have different parents, and only scene coordinates make their rectangles
    // comparable.
    for (const QQuickItem *item : found)
        rects.append(item->mapRectToScene(QRectF(0, 0, item->width(), item->height())));
    QStringList out;
    for (qsizetype i = 0; i < found.size(); ++i) {
        for (qsizetype j = i + 1; j < found.size(); ++j) {
            const QRectF common = rects[i].intersected(rects[j]);
            // Touching edges are no collision: buttons spanning 0 to 100 and 99 to 200 share 1
            // pixel and pass, while a start at 98 shares 2 and is reported if they also share more
            // than 1 in height.
            if (common.width() <= kSlack || common.height() <= kSlack) continue;
            // Tested with the slack, so an inner button may stick out by up to a pixel and still
            // count as inside.
            if (inside(rects[i], rects[j]) || inside(rects[j], rects[i])) continue;
            out << described(*found[i], rects[i]) + QStringLiteral(" and ") + described(*found[j], rects[j]);
        }
    }
    return out;
}

QStringList cutOff(const QQuickItem &area) {
    QStringList out;
    // Starts at the children, so the area itself is neither judged nor able to end the walk by
    // being hidden.
    for (const QQuickItem *child : area.childItems()) walk(*child, area, out);
    return out;
}

QStringList cutOff(const QQuickItem &area, const QQuickItem &part) {
    QStringList out;
    // Here the part itself is judged too, and if it is hidden the result is empty.
    walk(part, area, out);
    return out;
}

}  // namespace pelko::testing::quick
