#include "platform/desktop/quick_render_target.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>

namespace {

// Animations their owners drive refuse to be paused on their own.
bool ownedByAnotherAnimation(const QObject *animation) {
    const QObject *parent = animation->parent();
    return parent && (parent->inherits("QQuickAnimationGroup") || parent->inherits("QQuickBehavior") ||
                      parent->inherits("QQuickTransition"));
}

// Every animation the window's items hold: through the visual tree (an item
// need not be the QObject child of its visual parent) and the QObject
// children of each item.
void collect(QObject *o, QSet<QObject *> &seen, QList<QObject *> &animations) {
    if (!o || seen.contains(o)) return;
    seen.insert(o);
    if (o->inherits("QQuickAbstractAnimation")) animations.push_back(o);
    for (QObject *child : o->children()) collect(child, seen, animations);
    if (auto *item = qobject_cast<QQuickItem *>(o))
        for (QQuickItem *child : item->childItems()) collect(child, seen, animations);
}

}  // namespace

void QuickRenderTarget::holdFrames() {
    if (!_window) return;
    QSet<QObject *> seen;
    QList<QObject *> animations;
    collect(_window->contentItem(), seen, animations);
    collect(_window.data(), seen, animations);
    for (QObject *a : animations) {
        if (ownedByAnotherAnimation(a)) continue;
        if (!a->property("running").toBool() || a->property("paused").toBool()) continue;
        a->setProperty("paused", true);
        _held.push_back(a);
    }
}

void QuickRenderTarget::releaseFrames() {
    // A held animation that was stopped meanwhile is no longer paused.
    for (const QPointer<QObject> &a : std::exchange(_held, {}))
        if (a && a->property("paused").toBool()) a->setProperty("paused", false);
    if (_window) _window->requestUpdate();
}
