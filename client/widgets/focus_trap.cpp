/*
 * Lists the items under a scope that accept Tab and moves the focus round that list, which is
 * gathered afresh for each move. TabTrap filters the key presses of its scope's window and hands
 * Tab to FocusTrap::move() while the focus is inside the scope. The traps share one list of live
 * instances, through which an outer trap finds an inner one that also holds the focus.
 */
#include "widgets/focus_trap.h"

#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>

namespace {

// Depth first, with an item before its descendants. A hidden or disabled item takes its whole
// subtree out, while a visible one that is no stop itself is still searched.
void collect(QQuickItem *item, QList<QQuickItem *> &out) {
    for (QQuickItem *child : item->childItems()) {
        if (!child->isVisible() || !child->isEnabled()) continue;
        if (child->activeFocusOnTab()) out.append(child);
        collect(child, out);
    }
}

bool within(const QQuickItem *container, const QQuickItem *item) {
    return item && container && (item == container || container->isAncestorOf(item));
}

// The traps alive, so the outer of two around the focus leaves Tab to the inner.
QList<TabTrap *> &liveTraps() {
    static QList<TabTrap *> traps;
    return traps;
}

}  // namespace

QList<QQuickItem *> FocusTrap::stops(QQuickItem *scope) {
    QList<QQuickItem *> out;
    if (scope) collect(scope, out);
    return out;
}

QQuickItem *FocusTrap::focusFirst(QQuickItem *scope, QQuickItem *before) {
    // An item without a `visualFocus` property gives an invalid variant, which reads as false.
    return focusFirstShowing(scope, before && before->hasActiveFocus() && before->property("visualFocus").toBool());
}

QQuickItem *FocusTrap::focusFirstShowing(QQuickItem *scope, bool fromKeyboard) {
    if (!scope) return nullptr;
    const QList<QQuickItem *> all = stops(scope);
    QQuickItem *target = all.isEmpty() ? scope : all.first();
    target->forceActiveFocus(fromKeyboard ? Qt::TabFocusReason : Qt::PopupFocusReason);
    return target;
}

QQuickItem *FocusTrap::move(QQuickItem *scope, bool forward) {
    const QList<QQuickItem *> all = stops(scope);
    if (all.isEmpty()) return focusFirst(scope);
    // The deepest stop holding the focus: a stop may contain another.
    qsizetype current = -1;
    // There is no early exit: parents precede their descendants in the list, so the last match is
    // the deepest.
    for (qsizetype i = 0; i < all.size(); ++i)
        if (all[i]->hasActiveFocus()) current = i;
    const qsizetype n = all.size();
    // Adding n - 1 steps back without a negative operand: with 4 stops, Backtab from 0 gives (0 +
    // 3) % 4 = 3. When no stop has the focus, the walk enters at the first or last one.
    const qsizetype next = current < 0 ? (forward ? 0 : n - 1) : (current + (forward ? 1 : n - 1)) % n;
    all[next]->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return all[next];
}

TabTrap::TabTrap(QObject *parent) : QObject(parent) { liveTraps().append(this); }

TabTrap::~TabTrap() {
    liveTraps().removeOne(this);
    watchWindow(nullptr);
}

void TabTrap::setScope(QQuickItem *scope) {
    if (_scope == scope) return;
    QObject::disconnect(_windowChange);
    _scope = scope;
    // The scope may have no window yet or move to another; the event filter then follows it.
    if (scope) _windowChange = connect(scope, &QQuickItem::windowChanged, this, &TabTrap::watchWindow);
    watchWindow(scope ? scope->window() : nullptr);
    Q_EMIT scopeChanged();
}

void TabTrap::setEnabled(bool enabled) {
    if (_enabled == enabled) return;
    _enabled = enabled;
    Q_EMIT enabledChanged();
}

void TabTrap::watchWindow(QQuickWindow *window) {
    if (_window == window) return;
    if (_window) _window->removeEventFilter(this);
    _window = window;
    if (_window) _window->installEventFilter(this);
}

bool TabTrap::holdsFocus(QQuickItem *focus) const {
    return _enabled && _scope && _scope->isVisible() && within(_scope, focus);
}

bool TabTrap::eventFilter(QObject *watched, QEvent *event) {
    if (watched != _window || event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
    const bool backward =
        key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && key->modifiers() & Qt::ShiftModifier);
    if (!backward && key->key() != Qt::Key_Tab) return false;
    QQuickItem *focus = _window->activeFocusItem();
    if (!holdsFocus(focus)) return false;
    // With one dialog's scope inside another's and the focus in the inner, the outer trap finds
    // the inner here and declines. A disabled or hidden trap does not count, since holdsFocus() is
    // false for it.
    const bool inner = std::none_of(liveTraps().cbegin(), liveTraps().cend(), [&](const TabTrap *other) {
        return other != this && other->holdsFocus(focus) && _scope->isAncestorOf(other->_scope);
    });
    if (!inner) return false;
    FocusTrap::move(_scope, !backward);
    // Consuming the event keeps the window from moving the focus a second time.
    return true;
}

#include "moc_focus_trap.cpp"
