#include "widgets/focus_trap.h"

#include <QQuickItem>

namespace {

void collect(QQuickItem *item, QList<QQuickItem *> &out) {
    for (QQuickItem *child : item->childItems()) {
        if (!child->isVisible() || !child->isEnabled()) continue;
        if (child->activeFocusOnTab()) out.append(child);
        collect(child, out);
    }
}

}  // namespace

QList<QQuickItem *> FocusTrap::stops(QQuickItem *scope) {
    QList<QQuickItem *> out;
    if (scope) collect(scope, out);
    return out;
}

QQuickItem *FocusTrap::focusFirst(QQuickItem *scope) {
    if (!scope) return nullptr;
    const QList<QQuickItem *> all = stops(scope);
    QQuickItem *target = all.isEmpty() ? scope : all.first();
    target->forceActiveFocus(Qt::TabFocusReason);
    return target;
}

QQuickItem *FocusTrap::move(QQuickItem *scope, bool forward) {
    const QList<QQuickItem *> all = stops(scope);
    if (all.isEmpty()) return focusFirst(scope);
    // The deepest stop holding the focus: a stop may contain another.
    qsizetype current = -1;
    for (qsizetype i = 0; i < all.size(); ++i)
        if (all[i]->hasActiveFocus()) current = i;
    const qsizetype n = all.size();
    const qsizetype next = current < 0 ? (forward ? 0 : n - 1) : (current + (forward ? 1 : n - 1)) % n;
    all[next]->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return all[next];
}
