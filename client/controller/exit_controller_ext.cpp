/*
 * Takes the application from a close request to the end of its process, or hides it when the
 * settings ask for that. An exit sets a flag once, shows the overlay, arms the watchdog, and then
 * runs the pending writes beside the clean-up. The clean-up turns the system proxy off before and
 * after the engine is destroyed. Errors and timeouts of the clean-up are logged and the exit goes
 * on, so the process still reaches its termination.
 */
#include "controller/exit_controller_ext.h"

#include "common/caught.h"
#include "common/common_print.h"
#include "common/lifecycle/exit_watchdog.h"
#include "common/future_ext.h"
#include "common/lifecycle/pending_saves.h"
#include "common/desktop/system.h"
#include "common/system_proxy/system_proxy_exit.h"
#include "common/desktop/tray.h"
#include "common/desktop/window.h"
#include "controller/app_controller.h"
#include "core/core_controller.h"
#include "plugins/proxy/proxy.h"
#include "providers/state_container.h"
#include "state/global_state.h"
#include "controller/exiting_overlay.h"

#include <QTimer>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace SystemControllerExt {

namespace {

void log(const QString &line, LogLevel level = LogLevel::info) { CommonPrint::instance().log(line, level); }

// What is still to be written gets this long, running beside the clean-up.
constexpr std::chrono::milliseconds kSavesLimit{3'000};
constexpr std::chrono::milliseconds kQuietSavesLimit{1'500};

QCoro::Task<> afterNextFrame(AppController &c) {
    Completer<bool> drawn;
    auto done = [drawn]() mutable { drawn.complete(true); };
    // Without a frame callback in the options, a zero timer resumes the exit on a later turn of
    // the event loop.
    if (c.options().afterNextFrame) c.options().afterNextFrame(done);
    else QTimer::singleShot(0, done);
    (void)co_await drawn;
}

// Overlay and window up; whatever fails here leaves the exit as it is.
QCoro::Task<> showExiting(AppController &c) {
    try {
        const ControllerShell &s = c.shell();
        // The overlay goes up and gets a frame before the window is shown, so the window does not
        // appear with the previous screen.
        if (s.overlay) s.overlay->show();
        co_await afterNextFrame(c);
        if (s.window) s.window->show();
    } catch (...) {
        logCaught(u"[exit] overlay not shown"_s, LogLevel::info);
    }
}

// Gives the destroy a bool, so that the timeout's false can be told from a finished run.
QCoro::Task<bool> destroyCore(AppController &c) {
    QCoro::Task<> destroying = c.core().destroy();
    co_await std::move(destroying);
    co_return true;
}

QCoro::Task<bool> flushAnalytics(AppController &c, std::chrono::milliseconds limit) {
    // With nothing to flush the answer is true, which keeps the caller from logging a warning.
    if (!c.shell().flushAnalytics) co_return true;
    QCoro::Task<bool> flushing = FutureExt::withTimeout<bool>(c.shell().flushAnalytics(), limit, [] { return false; });
    co_return co_await std::move(flushing);
}

QCoro::Task<> cleanUp(AppController &c, bool quiet) {
    // The system proxy goes first, while the engine still answers; otherwise other programs would
    // be sent to a port nobody listens on.
    QCoro::Task<> first = _stopSystemProxyVerified(c);
    co_await std::move(first);

    QCoro::Task<bool> destroying = FutureExt::withTimeout<bool>(
        destroyCore(c), quiet ? kQuietCoreDestroyLimit : kCoreDestroyLimit, [] { return false; });
    if (!co_await std::move(destroying)) log(u"[exit] core destroy timed out, continuing"_s);

    if (!quiet && c.shell().overlay) c.shell().overlay->setPhase(ExitPhase::restoringNetwork);

    // Checked a second time because the setting may have been turned on again while the engine was
    // being destroyed.
    QCoro::Task<> second = _stopSystemProxyVerified(c);
    co_await std::move(second);

    // The tray is handed to the lambda as a parameter, not a capture: the lambda object is a
    // temporary, while parameters live in the coroutine frame.
    if (Tray *tray = c.shell().tray) {
        // Removing the icon is immediate here; the limit is kept for a tray
        // host that answers late.
        QCoro::Task<bool> removing = FutureExt::withTimeout<bool>(
            [](Tray *t) -> QCoro::Task<bool> {
                t->destroy();
                co_return true;
            }(tray),
            kTrayLimit, [] { return false; });
        (void)co_await std::move(removing);
    }
    log(u"[exit] cleanup done"_s);
}

}  // namespace

QCoro::Task<> handleBackOrExit(AppController &c) {
    // Before the attach there is nothing to hide to, so the request goes straight to the exit.
    if (c.isAttach()) {
        // While back is blocked the request is dropped: neither hidden nor closed.
        if (c.ref().app.backBlockProvider.value()) co_return;
        if (c.ref().config.appSettingProvider.value().minimizeOnExit) {
            const ControllerShell &s = c.shell();
            // Whatever waits to be written goes now: a hidden client may
            // well be ended by the session without a word.
            QCoro::Task<bool> flushing = flushPendingSaves(c.ref(), s.database, kSavesLimit);
            if (!co_await std::move(flushing)) log(u"[exit] pending saves not written before hiding"_s);
            // Runs after the flush with its own 3 s limit, so hiding can be held up for about 6 s
            // in all. The result is ignored: a failed save does not keep the window open.
            if (s.saveConfig) {
                QCoro::Task<bool> saving = FutureExt::withTimeout<bool>(s.saveConfig(c.ref().currentConfig()),
                                                                        kSavesLimit, [] { return false; });
                (void)co_await std::move(saving);
            }
            c.system().back();
            co_return;
        }
    }
    QCoro::Task<> exiting = handleExit(c, false);
    co_await std::move(exiting);
}

QCoro::Task<> handleExit(AppController &c, bool quiet) {
    // The flag is set before the first wait, so a second request that comes while the overlay is
    // being drawn returns at once. Nothing here clears it again.
    if (c.global().exiting) co_return;
    c.global().exiting = true;
    log(u"[exit] begin (quiet="_s + (quiet ? u"true"_s : u"false"_s) + u", save=false)"_s);
    if (!quiet) co_await showExiting(c);

    // Armed once the overlay step is over, so drawing takes no time from the clean-up's limit.
    c.armExitWatchdog(quiet ? kQuietWatchdog : kWatchdog);

    // Written beside the clean-up: neither holds the other up, and both end
    // before the process does.
    const std::chrono::milliseconds savesLimit = quiet ? kQuietSavesLimit : kSavesLimit;
    // Both writes start here and are awaited only after the clean-up. With the 3 s limit and a
    // clean-up of 2 s, they hold the exit up for about 1 s more at most.
    QCoro::Task<bool> flushing = flushPendingSaves(c.ref(), c.shell().database, savesLimit);
    QCoro::Task<bool> analytics = flushAnalytics(c, savesLimit);
    // An exception must not skip the awaits and the termination below.
    try {
        QCoro::Task<> cleaning = cleanUp(c, quiet);
        co_await std::move(cleaning);
    } catch (...) {
        log(u"[exit] cleanup error: "_s + exceptionMessage(std::current_exception()), LogLevel::warning);
    }
    if (!co_await std::move(flushing)) log(u"[exit] pending saves not written within the limit"_s, LogLevel::warning);
    if (!co_await std::move(analytics))
        log(u"[exit] analytics queue not written within the limit"_s, LogLevel::warning);

    if (!quiet && c.shell().overlay) {
        QCoro::Task<> finishing = c.shell().overlay->finish();
        co_await std::move(finishing);
    }
    _terminate(c);
}

// Hands the stop, the read-back and the log to the shared verified stop. The steps refer to the
// controller, which is sound only because the task is awaited here to its end. Its result is
// dropped, so callers go on either way.
QCoro::Task<> _stopSystemProxyVerified(AppController &c) {
    plugins::Proxy *proxy = c.shell().proxy;
    if (!proxy) co_return;
    VerifiedStopSteps steps;
    steps.stopProxy = [proxy] { return proxy->stopProxy(); };
    steps.readState = [&c]() -> QCoro::Task<Result<SystemProxyState, RegistryError>> {
        // No reader counts as unreadable, not as off, so the verification is never told of a state
        // nobody has read.
        if (!c.shell().readSystemProxy)
            co_return Result<SystemProxyState, RegistryError>(
                RegistryError{RegistryError::Kind::unreadable, u"no registry"_s});
        QCoro::Task<Result<SystemProxyState, RegistryError>> reading = c.shell().readSystemProxy();
        co_return co_await std::move(reading);
    };
    steps.log = [](const QString &line, LogLevel level) { log(line, level); };
    QCoro::Task<VerifiedStop> stopping = stopSystemProxyVerified(std::move(steps));
    (void)co_await std::move(stopping);
}

// None stands for both a missing reader and a failed read, which keeps unknown apart from a value
// of 0 that was really read.
QCoro::Task<std::optional<int>> _readSystemProxyEnabled(AppController &c) {
    if (!c.shell().readSystemProxy) co_return std::nullopt;
    QCoro::Task<Result<SystemProxyState, RegistryError>> reading = c.shell().readSystemProxy();
    const auto state = co_await std::move(reading);
    if (!state) co_return std::nullopt;
    co_return int(state->settings.enable());
}

// Uses the plain any-thread stop instead of the awaited one, so it does not depend on the event
// loop being able to resume a coroutine.
void _forceTerminate(AppController &c) {
    forceTerminate(c.shell().stopProxyFromAnyThread, [](const QString &line) { log(line, LogLevel::warning); });
}

void _terminate(AppController &c) {
    // A terminate function supplied by the shell replaces the process end altogether; if it
    // returns, so does this.
    if (c.shell().terminate) {
        c.shell().terminate();
        return;
    }
    terminateProcess();
}

}  // namespace SystemControllerExt
