#pragma once

#include "common/clock.h"
#include "models/state/message_state.h"

#include <QList>
#include <QJSValue>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <map>
#include <memory>
#include <optional>

class QQuickItem;

// The status messages of a window: a first-in first-out queue shown one
// message at a time, each for its duration (3 s). A message can be taken away
// early (cancelMessage), which shows the next one at once; a message with an
// action shows a button that first takes the message away, then runs the
// action. The window's root item holds one as `statusManagerState`, so every
// screen's notice and the application's own reach the same line.
class StatusManagerState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(StatusManagerState)
    Q_PROPERTY(bool showing READ showing NOTIFY currentChanged)
    Q_PROPERTY(QString currentId READ currentId NOTIFY currentChanged)
    Q_PROPERTY(QString currentText READ currentText NOTIFY currentChanged)
    Q_PROPERTY(QString currentActionLabel READ currentActionLabel NOTIFY currentChanged)
    Q_PROPERTY(int pending READ pending NOTIFY currentChanged)
    // How far down the window the page on screen keeps its own top strip (the
    // dashboard's node card), which a message must not cover; 0 while the
    // page asks nothing. A message floats below it.
    Q_PROPERTY(qreal floatBelow READ floatBelow WRITE setFloatBelow NOTIFY floatBelowChanged)
    // How tall the message on screen stands, 0 while none shows: the page that
    // keeps its strip makes this much room below it, so the message covers
    // none of its controls.
    Q_PROPERTY(qreal floatHeight READ floatHeight WRITE setFloatHeight NOTIFY floatHeightChanged)

public:
    explicit StatusManagerState(QObject *parent = nullptr);
    ~StatusManagerState() override;

    // Queues a message with a new id; logs "message: " and the text.
    void message(const QString &text, std::optional<MessageAction> action);
    Q_INVOKABLE void message(const QString &text) { message(text, std::nullopt); }
    // Drops the message from the queue, or takes it off the screen.
    Q_INVOKABLE void cancelMessage(const QString &id);
    // The button of the message on screen: cancels it, then runs its action.
    Q_INVOKABLE void runAction(const QString &id);

    [[nodiscard]] bool showing() const { return _isShowing; }
    [[nodiscard]] QString currentId() const { return current() ? current()->id : QString(); }
    [[nodiscard]] QString currentText() const { return current() ? current()->text : QString(); }
    [[nodiscard]] QString currentActionLabel() const;
    [[nodiscard]] const QList<CommonMessage> &shownMessages() const { return _shownMessages; }
    [[nodiscard]] int pending() const { return int(_messageQueue.size()); }
    [[nodiscard]] qreal floatBelow() const { return _floatBelow; }
    void setFloatBelow(qreal y);
    [[nodiscard]] qreal floatHeight() const { return _floatHeight; }
    void setFloatHeight(qreal height);

Q_SIGNALS:
    void currentChanged();
    void floatBelowChanged();
    void floatHeightChanged();

private:
    [[nodiscard]] const CommonMessage *current() const {
        return _shownMessages.isEmpty() ? nullptr : &_shownMessages.last();
    }
    void processQueue();
    void removeMessage(const QString &id);

    QList<CommonMessage> _messageQueue;
    QList<CommonMessage> _shownMessages;
    bool _isShowing = false;
    std::map<QString, std::unique_ptr<ClockTimer>> _messageTimers;
    qreal _floatBelow = 0;
    qreal _floatHeight = 0;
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
    // item with a `statusManagerState` property); for an item outside the
    // window's root (a popup in the overlay), the root's; else null.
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
    Q_INVOKABLE static void showNotifier(QQuickItem *context, const QString &text);
};
