#pragma once

// The shell's status messages: a first-in first-out queue shown one message
// at a time, each for its duration (3 s), at the top right of the window. A
// message can be swiped away (cancelMessage), which shows the next one at
// once; a message with an action shows a button that first takes the message
// away, then runs the action.

#include "models/state/message_state.h"

#include <QList>
#include <map>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class ClockTimer;

class StatusMessages : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatusMessages)
    Q_PROPERTY(bool showing READ showing NOTIFY currentChanged)
    Q_PROPERTY(QString currentId READ currentId NOTIFY currentChanged)
    Q_PROPERTY(QString currentText READ currentText NOTIFY currentChanged)
    Q_PROPERTY(QString currentActionLabel READ currentActionLabel NOTIFY currentChanged)

public:
    explicit StatusMessages(QObject *parent = nullptr);
    ~StatusMessages() override;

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
    [[nodiscard]] qsizetype waiting() const { return _messageQueue.size(); }

Q_SIGNALS:
    void currentChanged();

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
};
