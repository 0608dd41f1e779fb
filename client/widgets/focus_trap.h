#pragma once

#include <QObject>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// Keeps the keyboard inside a modal dialog or sheet: its first control takes
// the focus when it opens, and Tab and Backtab walk its controls round in a
// ring, never out to the page under the barrier.
class FocusTrap : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_DISABLE_COPY_MOVE(FocusTrap)

public:
    explicit FocusTrap(QObject *parent = nullptr) : QObject(parent) {}

    // The visible, enabled items below `scope` that Tab stops at, in the
    // order of the visual tree.
    [[nodiscard]] static QList<QQuickItem *> stops(QQuickItem *scope);

    // Focuses the first stop; with none, `scope` itself so keys still land
    // inside. Returns the item focused.
    Q_INVOKABLE static QQuickItem *focusFirst(QQuickItem *scope);
    // Moves from the stop that has the focus to the next (or previous) one,
    // wrapping at either end.
    Q_INVOKABLE static QQuickItem *move(QQuickItem *scope, bool forward);
};
