/*
 * Chooses between home and the sign-in window at start. The preferences store is asked about
 * first, then the token is loaded, the start records are written and the sign-in state goes into
 * authTokenProvider; only then is the guest or the stored-session branch taken. The way home is a
 * callback, so the provider must be set before it runs: the root view reads the provider to pick
 * its screen.
 */
#include "application/boot/boot_decision.h"

#include "application/boot/boot_roles.h"
#include "application/boot/guest_entry.h"
#include "controller/boot_account.h"
#include "common/caught.h"
#include "common/common_print.h"
#include "common/detached_task.h"
#include "common/future_ext.h"
#include "providers/state_container.h"

using namespace Qt::StringLiterals;

namespace {

void decisionLog(const QString &line, LogLevel level = LogLevel::info) { CommonPrint::instance().log(line, level); }

// A start-up record whose failure only goes to the log: the boot goes on.
QCoro::Task<> recordQuietly(QCoro::Task<> record) {
    // Catching here lets the steps awaited after a failed record still run.
    try {
        co_await std::move(record);
    } catch (...) {
        logCaught(u"start record not written"_s, LogLevel::info);
    }
}

// Too slow counts as false, which means different things to the two callers: a guest sign-up past
// 25 s leads to the sign-in window, while an unanswered session check past 20 s keeps the session
// and goes home.
QCoro::Task<bool> withinLimit(QCoro::Task<bool> task, std::chrono::milliseconds limit) {
    QCoro::Task<bool> bounded = FutureExt::withTimeout<bool>(std::move(task), limit, [] { return false; });
    co_return co_await std::move(bounded);
}

}  // namespace

BootDecision::BootDecision(StateContainer &container, Parts parts, bool autoStart, Limits limits,
                           std::function<QCoro::Task<>()> enterHome)
    : _container(container), _parts(parts), _autoStart(autoStart), _limits(limits), _enterHome(std::move(enterHome)) {}

QCoro::Task<> BootDecision::startRecords() {
    BootRecords &records = _parts.records;
    QCoro::Task<> firstOpen = recordQuietly(records.trackFirstOpen());
    co_await std::move(firstOpen);
    QCoro::Task<> newInstall = recordQuietly(records.trackNewInstall());
    co_await std::move(newInstall);
    // Not awaited, so the decision does not wait for this pass.
    runDetached(recordQuietly(records.reportCrashMarkers()));
    if (!_autoStart) {
        QCoro::Task<> dailyActive = recordQuietly(records.trackDailyActive());
        co_await std::move(dailyActive);
    }
}

QCoro::Task<bool> BootDecision::run() {
    const Lifetime::Token alive = _lifetime.token();
    StateContainer &c = _container;
    BootSession &a = _parts.session;
    try {
        if (!co_await preferencesUsable()) co_return false;
        co_await a.loadToken();
        // A function, not a value, because the session is read twice: before the guest attempt it
        // gives nullopt, after a successful one the signed-in marker.
        const auto token = [&a] { return a.isLoggedIn() ? std::optional(signedInToken()) : std::nullopt; };
        QCoro::Task<> recording = startRecords();
        co_await std::move(recording);
        if (alive.ended()) co_return false;
        c.app.authTokenProvider.set(token());
        const bool loggedIn = a.isLoggedIn();
        decisionLog(u"startup: isLoggedIn="_s + (loggedIn ? u"true"_s : u"false"_s));
        if (!loggedIn) {
            const bool entered = co_await withinLimit(_parts.guest.tryEnter(), _limits.guest);
            if (alive.ended()) co_return false;
            if (entered) {
                c.app.authTokenProvider.set(token());
                co_await _enterHome();
            } else {
                _parts.screen.showWindow();
            }
        } else {
            const bool end = co_await withinLimit(_parts.guest.sessionShouldEnd(), _limits.guestEnd);
            if (alive.ended()) co_return false;
            if (end) {
                decisionLog(u"guest mode disabled (this session is guest) → logout to login"_s);
                // The session is cleared before the provider, whose listeners redraw the view at
                // once.
                co_await a.clearToken();
                c.app.authTokenProvider.set(std::nullopt);
                _parts.screen.showWindow();
            } else {
                co_await _enterHome();
            }
        }
    } catch (...) {
        // Errors from the way home land here too. The answer is still true unless the boot has
        // ended, so the caller leaves the booting view.
        logCaught(u"startup init exception"_s);
        _parts.screen.showWindow();
    }
    co_return !alive.ended();
}

QCoro::Task<bool> BootDecision::preferencesUsable() {
    const InitControllerExt::AttachServices &services = _parts.attach;
    // Without a check function the store counts as usable.
    if (!services.preferencesUsable) co_return true;
    QCoro::Task<bool> checking = services.preferencesUsable();
    if (co_await std::move(checking)) co_return true;
    // The store keeps the gateway session too: every sign-in would be refused
    // (and the attach that asks about the store never reached), so the
    // question comes before any of them.
    decisionLog(u"startup: preferences store unusable, asking whether to clear it"_s, LogLevel::warning);
    // Even when the question itself fails the answer stays false, so no sign-in is tried on this
    // store.
    try {
        co_await InitControllerExt::_handleFailedPreference(services);
    } catch (...) {
        logCaught(u"damaged preferences store"_s, LogLevel::info);
    }
    co_return false;
}
