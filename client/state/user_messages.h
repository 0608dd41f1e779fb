#pragma once

// How the application tells the user something and asks a question: notices
// on the window's status line, and the message dialog.

#include "models/state/message_state.h"

#include <QString>

#include <QCoroTask>

#include <optional>

// What the message dialog shows: the message, and the texts that replace the
// defaults ("tip", "Cancel", "Confirm") when given.
struct MessageRequest {
    QString message;
    std::optional<QString> title;
    std::optional<QString> cancelText;
    std::optional<QString> confirmText;
    bool cancelable = true;
    std::optional<bool> dismissible;
};

class UserMessages {
public:
    virtual ~UserMessages() = default;

    // A notice on the status line; an empty text shows nothing.
    virtual void notify(const QString &text, const std::optional<MessageAction> &action) = 0;
    // True when a view is up to show the dialog.
    [[nodiscard]] virtual bool canAsk() const = 0;
    // True when confirmed, false when cancelled, none when dismissed or when
    // no view was up to ask.
    virtual QCoro::Task<std::optional<bool>> ask(MessageRequest request) = 0;
};
