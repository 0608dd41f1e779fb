#pragma once

// The support chat's warm-up in a process of its own. Loading the web engine
// into the client for a page nobody looks at would keep it there for the
// rest of the run: the engine cannot be unloaded, and its helper processes
// stay with it. A child process that loads the chat into the shared
// profile's disk cache and ends takes all of that with it. The child is the
// program itself, started with `chatWarmUpArgument`.

#include "views/support_chat/chat_cache_warm_up.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <chrono>

inline constexpr const char *chatWarmUpArgument = "--chat-cache-warm-up";

// The exit codes of the child.
enum class ChatWarmUpExit { done = 0, failed = 1, noRuntime = 2, usage = 3 };

struct ChatWarmUpChild {
    // The program started with chatWarmUpArgument and the chat's address.
    // Default: the running program.
    QString program = defaultProgram();
    ChatWarmUpLimits limits;
    // Beyond the child's own limits, for its start and end.
    std::chrono::milliseconds margin{15'000};

    static QString defaultProgram();
};

// Starts the child and waits for its end, at most its limits and the margin
// (then it is killed). The outcome as the child gave it; a child killed
// because the client opened the profile itself, or stopped at the limit, is
// a failure. Never throws.
QCoro::Task<ChatWarmUpOutcome> loadChatInChild(QUrl chatUrl, ChatWarmUpChild child = {});

// The chat's warm-up as the client runs it: in the client when it already has
// the web engine loaded (a page with a web view was opened), else in a child.
// Logged like warmUpChatCache().
QCoro::Task<bool> warmUpChatCacheApart(QUrl chatUrl, ChatWarmUpChild child = {});

// The child's side: `arguments` as main() got them (the program first). For
// main() to call when the first argument is chatWarmUpArgument; makes its own
// application object and prints the failure, if any, as its last line.
int runChatWarmUpChild(int argc, char **argv);
