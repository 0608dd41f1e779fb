#include "platform/desktop/quick_render_target.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>

namespace {

// Pauses an animation its owner starts while frames are held (a connect
// started from the tray starts the power button's progress while the window
// is hidden). QML's running signals are connected by name.
class LateStartHold final : public QObject {
    Q_OBJECT

public:
    explicit LateStartHold(QList<QPointer<QObject>> &held) : _held(held) {}

public Q_SLOTS:
    void onRunningChanged() {
        QObject *animation = sender();
        if (!animation || !animation->property("running").toBool() || animation->property("paused").toBool()) return;
        animation->setProperty("paused", true);
        _held.push_back(animation);
    }

private:
    QList<QPointer<QObject>> &_held;
};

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
    auto hold = std::make_unique<LateStartHold>(_held);
    for (QObject *a : animations) {
        if (ownedByAnotherAnimation(a)) continue;
        QObject::connect(a, SIGNAL(runningChanged(bool)), hold.get(), SLOT(onRunningChanged()));
        if (!a->property("running").toBool() || a->property("paused").toBool()) continue;
        a->setProperty("paused", true);
        _held.push_back(a);
    }
    _lateStarts = std::move(hold);
}

void QuickRenderTarget::releaseFrames() {
    _lateStarts.reset();
    // A held animation that was stopped meanwhile is no longer paused.
    for (const QPointer<QObject> &a : std::exchange(_held, {}))
        if (a && a->property("paused").toBool()) a->setProperty("paused", false);
    if (_window) _window->requestUpdate();
}

#include "quick_render_target.moc"
