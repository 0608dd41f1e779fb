/*
 * Runs the chat's warm-up in a child process and holds both ends of the exchange. loadChatInChild
 * passes the address and two limits as arguments, then reads the outcome from the exit code and
 * the last line of standard output. runChatWarmUpChild checks those arguments, runs loadChatHidden
 * in an event loop of its own and turns the outcome into an exit code. Argument order and exit
 * codes must therefore change on both sides together. warmUpChatCacheApart chooses between the
 * child and a load in this process.
 */
#include "views/support_chat/chat_warm_up_process.h"

#include "platform/web_view/web_storage_holders.h"
#include "platform/web_view/web_view_profile.h"
#include "platform/web_view/web_view_runtime.h"
#include "views/support_chat/support_chat_address.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <qcoro/qcoroprocess.h>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

using Kind = ChatWarmUpOutcome::Kind;

// The child says little; more than this is not its outcome.
constexpr qint64 maxOutputBytes = 64 * 1024;

// The holders' list forgets the process however the wait ends.
struct HeldStorage {
    explicit HeldStorage(QProcess &process) : _process(process) { WebStorageHolders::add(_process); }
    ~HeldStorage() { WebStorageHolders::remove(_process); }
    // A copy would take the process off the list a second time, so there are none.
    HeldStorage(const HeldStorage &) = delete;
    HeldStorage &operator=(const HeldStorage &) = delete;

private:
    QProcess &_process;
};

// Trimming first drops the final line break, which would otherwise leave an empty last line:
// "a\nb\n" gives "b". Empty output gives an empty string.
QString lastLine(const QByteArray &output) {
    const QList<QByteArray> lines = output.trimmed().split('\n');
    return QString::fromUtf8(lines.isEmpty() ? QByteArray() : lines.last().trimmed());
}

ChatWarmUpOutcome failed(QString why) { return ChatWarmUpOutcome{Kind::failed, std::move(why)}; }

}  // namespace

QString ChatWarmUpChild::defaultProgram() { return QCoreApplication::applicationFilePath(); }

QCoro::Task<ChatWarmUpOutcome> loadChatInChild(QUrl chatUrl, ChatWarmUpChild child) {
    if (!WebViewRuntime::mayStart()) co_return ChatWarmUpOutcome{Kind::noRuntime, {}};
    auto process = std::make_unique<QProcess>();
    // The engine's own chatter goes nowhere; the outcome comes on standard output.
    process->setStandardErrorFile(QProcess::nullDevice());
    const auto ms = [](std::chrono::milliseconds d) { return QString::number(d.count()); };
    // These become argv[1] to argv[4] of the child. The address is fully encoded because the child
    // reads it with fromEncoded in strict mode.
    const QStringList arguments{QString::fromLatin1(chatWarmUpArgument), chatUrl.toString(QUrl::FullyEncoded),
                                ms(child.limits.firstLoad), ms(child.limits.settle)};
    // Made before the start, so the process is listed for its whole run, and after `process`, so
    // it is taken off the list while the QProcess still exists.
    const HeldStorage held(*process);
    const bool started =
        co_await qCoro(process.get()).start(child.program, arguments, QIODevice::ReadOnly, child.margin);
    if (!started) co_return failed(u"the warm-up process did not start: "_s + process->errorString());
    // By default 20 + 8 + 15 = 43 seconds, counted from after the start, which has a wait of its
    // own above.
    const auto limit = child.limits.firstLoad + child.limits.settle + child.margin;
    const bool ended = co_await qCoro(process.get()).waitForFinished(limit);
    if (!ended) {
        process->kill();
        // A killed process ends at once; this bound is only for a system that stalls.
        (void)co_await qCoro(process.get()).waitForFinished(std::chrono::milliseconds(2'000));
        co_return failed(u"the warm-up process did not end within %1 s"_s.arg(double(limit.count()) / 1000.0));
    }
    const QString said = lastLine(process->read(maxOutputBytes));
    // Looked at before the exit code, which has no meaning after a crash.
    if (process->exitStatus() == QProcess::CrashExit)
        co_return failed(u"the warm-up process ended early (the chat may have been opened meanwhile)"_s);
    // A code that is no enumerator matches no case and ends, like `usage`, at the last line, which
    // names the number.
    switch (ChatWarmUpExit(process->exitCode())) {
    case ChatWarmUpExit::done:
        co_return ChatWarmUpOutcome{Kind::done, {}};
    case ChatWarmUpExit::noRuntime:
        co_return ChatWarmUpOutcome{Kind::noRuntime, {}};
    case ChatWarmUpExit::failed:
        co_return failed(said);
    case ChatWarmUpExit::usage:
        break;
    }
    co_return failed(u"the warm-up process ended with code %1: "_s.arg(process->exitCode()) + said);
}

QCoro::Task<bool> warmUpChatCacheApart(QUrl chatUrl, ChatWarmUpChild child) {
    // Only the limits of `child` count on this path. warmUpChatCache logs for itself, so the
    // outcome is logged once either way.
    if (WebViewProfile::made()) co_return co_await warmUpChatCache(std::move(chatUrl), child.limits);
    const ChatWarmUpOutcome outcome = co_await loadChatInChild(std::move(chatUrl), std::move(child));
    co_return logChatWarmUp(outcome);
}

int runChatWarmUpChild(int argc, char **argv) {
    // The program, the warm-up argument, the address and two times make five. Messages go to
    // standard output because the parent discards standard error.
    if (argc != 5) {
        std::fprintf(stdout, "usage: %s %s <chat address> <first load ms> <settle ms>\n", argv[0], chatWarmUpArgument);
        return int(ChatWarmUpExit::usage);
    }
    const QUrl chatUrl = QUrl::fromEncoded(QByteArray(argv[2]), QUrl::StrictMode);
    bool firstOk = false;
    bool settleOk = false;
    ChatWarmUpLimits limits;
    limits.firstLoad = std::chrono::milliseconds(QByteArray(argv[3]).toLongLong(&firstOk));
    limits.settle = std::chrono::milliseconds(QByteArray(argv[4]).toLongLong(&settleOk));
    // The flags are needed because text that is no number converts to 0, which would pass for a
    // limit of 0 ms.
    if (!chatUrl.isValid() || !firstOk || !settleOk) {
        std::fprintf(stdout, "the warm-up's arguments do not read\n");
        return int(ChatWarmUpExit::usage);
    }
    // Whoever starts the program names the address: it loads only what the
    // chat view itself would.
    if (!mayLoadInChatView(chatUrl)) {
        std::fprintf(stdout, "the chat view does not load this address\n");
        return int(ChatWarmUpExit::usage);
    }
    // The web engine has to be set up before the application object exists, so this cannot move
    // below the next line.
    WebViewRuntime::prepareBeforeApplication();
    QGuiApplication app(argc, argv);
    // Qt builds its per-application storage paths from this name, so it is set before
    // loadChatHidden makes the profile.
    QCoreApplication::setApplicationName(QStringLiteral("PelkoClient"));
    ChatWarmUpOutcome outcome;
    // The exit is queued because loadChatHidden can finish at once, for example without a runtime.
    // A direct exit() before app.exec() would have no effect, and the loop would then never end.
    auto run = [&outcome](QUrl url, ChatWarmUpLimits l) -> QCoro::Task<> {
        outcome = co_await loadChatHidden(std::move(url), l);
        // The hidden view's engine goes with the next turn; the loop ends after it.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    };
    // The coroutine uses the lambda's capture after it suspends, so `run`, `running` and `outcome`
    // must all outlive the event loop.
    QCoro::Task<> running = run(chatUrl, limits);
    app.exec();
    // Destroys what deleteLater() still has waiting after the loop, while the application object
    // exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    switch (outcome.kind) {
    case Kind::done:
        return int(ChatWarmUpExit::done);
    case Kind::noRuntime:
        return int(ChatWarmUpExit::noRuntime);
    case Kind::failed:
        break;
    }
    // Printed last, since the parent takes the last line as the reason.
    std::fprintf(stdout, "%s\n", outcome.failure.toUtf8().constData());
    std::fflush(stdout);
    return int(ChatWarmUpExit::failed);
}
