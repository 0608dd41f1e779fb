/*
 * Joins changes of target, text and visibility into one queued announcement. A setter that changes
 * something emits the signal and schedules; the queued call then reads whatever the fields hold by
 * that time.
 */
#include "widgets/notice_announcer.h"

#include <QAccessible>

void NoticeAnnouncer::setTarget(QQuickItem *target) {
    if (_target == target) return;
    _target = target;
    Q_EMIT changed();
    schedule();
}

void NoticeAnnouncer::setText(const QString &text) {
    if (_text == text) return;
    _text = text;
    Q_EMIT changed();
    schedule();
}

void NoticeAnnouncer::setShown(bool shown) {
    if (_shown == shown) return;
    _shown = shown;
    Q_EMIT changed();
    schedule();
}

void NoticeAnnouncer::schedule() {
    // While a call is pending, further changes need no second one, since it will read their
    // values.
    if (_pending || !_shown || _text.isEmpty() || _target.isNull()) return;
    _pending = true;
    QMetaObject::invokeMethod(this, &NoticeAnnouncer::announce, Qt::QueuedConnection);
}

void NoticeAnnouncer::announce() {
    _pending = false;
    // Checked again because the notice may have been hidden, emptied or destroyed since it was
    // queued.
    if (!_shown || _text.isEmpty() || _target.isNull()) return;
    // Shown first (a reader speaks an alert that becomes showing), then the
    // alert itself for bridges that pass it on.
    QAccessibleEvent show(_target.data(), QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&show);
    QAccessibleEvent alert(_target.data(), QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}
