#include "support/quick_motion.h"

#include "support/quick_animation.h"

#include <QQuickItem>
#include <QtQuickTest/quicktest.h>

namespace pelko::testing::quick {

namespace {

// An animation or transition object (an item's own, a Behavior's, a view's
// displaced transition) that is under way and will end.
bool boundedRunning(const QObject &object) {
    if (object.inherits("QQuickAbstractAnimation"))
        return object.property("running").toBool() && !endlessAnimation(object);
    if (object.inherits("QQuickTransition")) return object.property("running").toBool();
    return false;
}

// Non-item objects hang below their item as QObject children (animations
// declared inside it, a Behavior and its animation); items are walked on
// their own along the visual tree.
bool animates(const QObject &owner) {
    for (const QObject *child : owner.children()) {
        if (qobject_cast<const QQuickItem *>(child) || endlessAnimation(*child)) continue;
        if (boundedRunning(*child) || animates(*child)) return true;
    }
    return false;
}

// A list or grid moves its content behind its highlight, which slides to the
// current item (a tab bar's pages): it has arrived once both sit together.
bool highlightTravels(const QQuickItem &item) {
    if (!item.inherits("QQuickItemView") || !item.property("highlightFollowsCurrentItem").toBool()) return false;
    const auto *current = item.property("currentItem").value<QQuickItem *>();
    const auto *highlight = item.property("highlightItem").value<QQuickItem *>();
    return current && highlight && highlight->position() != current->position();
}

bool itemMoves(const QQuickItem &item, Motion what) {
    if (item.inherits("QQuickStackView") && item.property("busy").toBool()) return true;
    if (item.inherits("QQuickFlickable") && item.property("moving").toBool()) return true;
    if (highlightTravels(item)) return true;
    return what.animations && animates(item);
}

}  // namespace

bool inMotion(const QQuickWindow &window, Motion what) {
    if (QQuickTest::qIsPolishScheduled(&window)) return true;
    QList<const QQuickItem *> pending{window.contentItem()};
    while (!pending.isEmpty()) {
        const QQuickItem *item = pending.takeLast();
        if (itemMoves(*item, what)) return true;
        for (const QQuickItem *child : item->childItems()) pending.append(child);
    }
    return false;
}

}  // namespace pelko::testing::quick
