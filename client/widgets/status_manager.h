#pragma once

#include "common/clock.h"

#include <QList>
#include <QJSValue>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>

class QQuickItem;

// The transient message line of a window: messages queue and show one at a
// time, each for its display time.
class StatusManagerState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(StatusManagerState)
    Q_PROPERTY(QString currentText READ currentText NOTIFY currentChanged)
    Q_PROPERTY(QVariant currentAction READ currentAction NOTIFY currentChanged)
    Q_PROPERTY(bool showing READ showing NOTIFY currentChanged)
    Q_PROPERTY(int pending READ pending NOTIFY currentChanged)

public:
    static constexpr std::chrono::milliseconds displayTime{3000};

    explicit StatusManagerState(QObject *parent = nullptr);
    ~StatusManagerState() override;

    // Queues a message; it shows once the ones before it have had their time.
    Q_INVOKABLE void message(const QString &text, const QVariant &actionState = {});

    [[nodiscard]] QString currentText() const { return _showing ? _current.text : QString(); }
    [[nodiscard]] QVariant currentAction() const { return _showing ? _current.actionState : QVariant(); }
    [[nodiscard]] bool showing() const { return _showing; }
    [[nodiscard]] int pending() const { return int(_queue.size()); }

Q_SIGNALS:
    void currentChanged();

private:
    struct Entry {
        QString id;
        QString text;
        std::chrono::milliseconds duration;
        QVariant actionState;
    };
    void showNext();

    QList<Entry> _queue;
    Entry _current;
    bool _showing = false;
    std::unique_ptr<ClockTimer> _timer;
};

// The view-context operations that need the item tree.
class ViewContext : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_DISABLE_COPY_MOVE(ViewContext)

public:
    explicit ViewContext(QObject *parent = nullptr) : QObject(parent) {}

    // The status manager state of the nearest enclosing status manager (an
    // item with a `statusManagerState` property), or null.
    Q_INVOKABLE static StatusManagerState *statusManagerOf(QQuickItem *context);
    // The nearest enclosing page frame (CommonScaffold), or null.
    Q_INVOKABLE static QQuickItem *commonScaffoldState(QQuickItem *context);
    // Where a component's dialogs and pages open when it was given no host: the
    // nearest dialog host (an item with `isDialogHost`) or navigator (an item
    // with `isNavigator`) that is the component itself, one of its ancestors,
    // or a direct child of one of them (hosts usually sit beside the content
    // they serve). Null when there is none.
    Q_INVOKABLE static QQuickItem *dialogHostFor(QQuickItem *context);
    Q_INVOKABLE static QQuickItem *navigatorFor(QQuickItem *context);
    // Calls `fn` once control returns to the event loop (after the current
    // frame's work), unless `owner` is gone by then.
    Q_INVOKABLE static void later(QObject *owner, const QJSValue &fn);
    // Hands the text to the nearest status manager; nothing happens outside one.
    Q_INVOKABLE static void showNotifier(QQuickItem *context, const QString &text, const QVariant &actionState = {});
};
