#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QQuickWindow;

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
    // inside. `before`: the item that had the keyboard when the dialog was
    // asked for; the stop shows its focus ring only when that one did (the
    // dialog was opened from the keyboard). Returns the item focused.
    Q_INVOKABLE static QQuickItem *focusFirst(QQuickItem *scope, QQuickItem *before = nullptr);
    // The same, for a caller that read where the keyboard came from before
    // it moved away (a page stack's push takes it from the opener).
    Q_INVOKABLE static QQuickItem *focusFirstShowing(QQuickItem *scope, bool fromKeyboard);
    // Moves from the stop that has the focus to the next (or previous) one,
    // wrapping at either end.
    Q_INVOKABLE static QQuickItem *move(QQuickItem *scope, bool forward);
};

// Takes Tab and Backtab from the window while the focus is inside `scope`,
// before the focused control passes them along the window's own focus chain
// (which leads out of the dialog), and walks `scope`'s stops round instead.
// Of two traps around the focus, the inner one acts.
class TabTrap : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(TabTrap)
    Q_PROPERTY(QQuickItem *scope READ scope WRITE setScope NOTIFY scopeChanged)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)

public:
    explicit TabTrap(QObject *parent = nullptr);
    ~TabTrap() override;

    [[nodiscard]] QQuickItem *scope() const { return _scope; }
    void setScope(QQuickItem *scope);
    [[nodiscard]] bool enabled() const { return _enabled; }
    void setEnabled(bool enabled);

Q_SIGNALS:
    void scopeChanged();
    void enabledChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchWindow(QQuickWindow *window);
    [[nodiscard]] bool holdsFocus(QQuickItem *focus) const;

    QPointer<QQuickItem> _scope;
    QPointer<QQuickWindow> _window;
    QMetaObject::Connection _windowChange;
    bool _enabled = true;
};
