/*
 * Watches one window at a time through an event filter, which moves from the old window to the new
 * one when the property changes.
 */
#include "views/root/pointer_moves.h"

#include <QEvent>

PointerMoves::PointerMoves(QObject *parent) : QObject(parent) {}

void PointerMoves::setWindow(QWindow *window) {
    if (window == _window) return;
    if (_window) _window->removeEventFilter(this);
    _window = window;
    if (_window) _window->installEventFilter(this);
    Q_EMIT windowChanged();
}

bool PointerMoves::eventFilter(QObject *watched, QEvent *event) {
    if (watched == _window && (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter)) Q_EMIT moved();
    // The event is only observed: the base filter returns false, so the window still receives it.
    return QObject::eventFilter(watched, event);
}

#include "moc_pointer_moves.cpp"
