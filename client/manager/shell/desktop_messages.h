#pragma once

// The application's notices and questions in the desktop window: notices go
// to the window's status line, questions to the message dialog of the root
// view once it has attached (until then, and after it detaches, a question
// is answered as dismissed and logged).

#include "state/user_messages.h"
#include "widgets/status_manager.h"

#include <QObject>
#include <QVariant>

#include "common/completer.h"

#include <map>

class DesktopMessages : public QObject, public UserMessages {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DesktopMessages)
    Q_PROPERTY(StatusManagerState *status READ status CONSTANT)

public:
    explicit DesktopMessages(QObject *parent = nullptr);
    ~DesktopMessages() override;

    [[nodiscard]] StatusManagerState *status() { return &_status; }

    void notify(const QString &text, const std::optional<MessageAction> &action) override;
    [[nodiscard]] bool canAsk() const override { return _attached; }
    QCoro::Task<std::optional<bool>> ask(MessageRequest request) override;

    // The root view takes the questions from now on, until it detaches.
    Q_INVOKABLE void attachView();
    Q_INVOKABLE void detachView();
    // The view's answer to question `id`: true, false, or anything else for
    // a dismissed dialog.
    Q_INVOKABLE void answer(int id, const QVariant &value);

Q_SIGNALS:
    void questionRequested(int id, const QString &title, const QString &message, const QString &cancelText,
                           const QString &confirmText, bool cancelable, bool dismissible);

private:
    void dismissAll();

    StatusManagerState _status;
    bool _attached = false;
    int _nextId = 1;
    std::map<int, Completer<std::optional<bool>>> _pending;
};
