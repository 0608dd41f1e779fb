#pragma once

// Loads the support chat once in a web view that is never shown, so that the
// chat's scripts and styles are in the shared profile's disk cache when the
// user opens the chat. Harmless when it fails: the chat then loads from the
// network as usual.

#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>

struct ChatWarmUpLimits {
    // Until the first navigation ends; running out counts as a failure.
    std::chrono::milliseconds firstLoad{20'000};
    // After it, for the page's own follow-up requests.
    std::chrono::milliseconds settle{8'000};
};

#include <QString>

struct ChatWarmUpOutcome {
    enum class Kind { done, noRuntime, failed };
    Kind kind = Kind::failed;
    // Why it failed.
    QString failure;
};

// Loads the chat in a hidden view of this process and logs nothing. The view
// and its page are destroyed at the next turn of the event loop after the
// end. Never throws.
QCoro::Task<ChatWarmUpOutcome> loadChatHidden(QUrl chatUrl, ChatWarmUpLimits limits = {});

// The outcome as the client logs it: true after a complete warm-up; false
// without a web view runtime (nothing logged) or after any failure
// ("[Crisp] cache warmup failed (harmless): ...").
bool logChatWarmUp(const ChatWarmUpOutcome &outcome);

// loadChatHidden(), logged.
QCoro::Task<bool> warmUpChatCache(QUrl chatUrl, ChatWarmUpLimits limits = {});
