#pragma once

// The user's side of notices and questions, recorded: every question is
// answered with `reply` while a view is up.

#include "state/user_messages.h"

#include <QList>
#include <QStringList>

struct RecordingMessages final : UserMessages {
    QStringList notices;
    QList<MessageRequest> dialogs;
    bool viewUp = true;
    std::optional<bool> reply = true;

    void notify(const QString &text, const std::optional<MessageAction> &) override {
        if (!text.isEmpty()) notices << text;
    }
    [[nodiscard]] bool canAsk() const override { return viewUp; }
    QCoro::Task<std::optional<bool>> ask(MessageRequest request) override {
        if (!viewUp) co_return std::nullopt;
        dialogs << request;
        co_return reply;
    }
};
