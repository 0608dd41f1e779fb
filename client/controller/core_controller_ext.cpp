/*
 * Connects and initialises the engine, restarts it, and decides when a TUN change needs such a
 * restart. A restart chains shutdown, connect, initialise and profile apply, in that order, since
 * each step works on the engine the one before has left. The connect, initialise and restart
 * coroutines take a lifetime token before their first wait and check it before they touch the
 * controller again.
 */
#include "controller/core_controller_ext.h"

#include "common/clock.h"
#include "common/common_print.h"
#include "common/future_ext.h"
#include "common/desktop/system.h"
#include "controller/app_controller.h"
#include "controller/proxies_controller_ext.h"
#include "controller/setup_controller_ext.h"
#include "core/core_controller.h"
#include "providers/state_container.h"
#include "state/global_state.h"

#include <memory>

using namespace Qt::StringLiterals;

namespace CoreControllerExt {

namespace {

void log(const QString &line, LogLevel level = LogLevel::info) { CommonPrint::instance().log(line, level); }

QString boolText(bool v) { return v ? u"true"_s : u"false"_s; }

// An engine that connected but has not reported groups 2 s later gets a
// debounced re-read.
void recheckEmptyGroups(AppController &c) {
    // The callback holds the holder, which owns the timer, so the timer survives the return of
    // this function. Resetting the holder in the callback breaks that cycle; without it the timer
    // would never be freed.
    auto holder = std::make_shared<std::unique_ptr<ClockTimer>>();
    *holder = Clock::instance().createTimer([life = c.lifetime(), &c, holder] {
        // The token is tested first because the controller reference may dangle once the lifetime
        // has ended.
        if (!life.ended() && c.ref().app.groupsProvider.value()->isEmpty())
            ProxiesControllerExt::updateGroupsDebounce(c);
        holder->reset();  // a clock timer may go inside its own callback
    });
    (*holder)->start(kEmptyGroupsRecheck, false);
}

}  // namespace

QCoro::Task<> _connectCore(AppController &c) {
    const Lifetime::Token life = c.lifetime();
    c.ref().app.coreStatusProvider.set(CoreStatus::connecting);
    QCoro::Task<Result<QString>> preloading = c.core().preload();
    // Started before the preload is awaited, so the two run side by side: a preload of 120 ms
    // still shows connecting for 300 ms, one of 900 ms is not made longer.
    QCoro::Task<> minimum = sleepFor(kConnectMinimum);
    const Result<QString> loaded = co_await std::move(preloading);
    co_await std::move(minimum);
    if (life.ended()) co_return;
    // A successful result may carry a text too, and any text counts as a failed start.
    const QString message = loaded ? loaded.data.value_or(QString()) : loaded.message;
    if (!message.isEmpty()) {
        c.ref().app.coreStatusProvider.set(CoreStatus::disconnected);
        c.global().showNotifier(message);
        co_return;
    }
    c.ref().app.coreStatusProvider.set(CoreStatus::connected);
    recheckEmptyGroups(c);
}

QCoro::Task<> _initCore(AppController &c) {
    const Lifetime::Token life = c.lifetime();
    QCoro::Task<bool> asking = c.core().isInit();
    const bool initialised = co_await std::move(asking);
    if (life.ended()) co_return;
    // An engine that is already initialised is not initialised twice; its groups are only read
    // again.
    if (initialised) {
        QCoro::Task<> reading = ProxiesControllerExt::updateGroups(c);
        co_await std::move(reading);
        co_return;
    }
    QCoro::Task<bool> initialising = c.core().init(int(c.ref().app.versionProvider.value()));
    co_await std::move(initialising);
}

QCoro::Task<> restartCore(AppController &c) {
    // A restart runs detached (a repair, the checks' one restart of a
    // session): the controller may go while it waits, at an exit or a
    // sign-out; it then stops without touching it.
    const Lifetime::Token life = c.lifetime();
    c.ref().app.coreStatusProvider.set(CoreStatus::disconnected);
    QCoro::Task<> stopping = c.core().shutdown(true);
    co_await std::move(stopping);
    if (life.ended()) co_return;
    QCoro::Task<> connecting = _connectCore(c);
    co_await std::move(connecting);
    if (life.ended()) co_return;
    QCoro::Task<> initialising = _initCore(c);
    co_await std::move(initialising);
    if (life.ended()) co_return;
    QCoro::Task<> applying = SetupControllerExt::applyProfile(c, true);
    co_await std::move(applying);
    if (life.ended()) co_return;
    // Read after the waits, so a mode changed during the restart is the one that counts.
    const Mode mode = c.ref().config.patchClashConfigProvider.value().mode;
    log(u"restartCore done, current mode="_s + pelko::enumText(mode));
    if (mode == Mode::global) {
        QCoro::Task<GlobalSyncResult> syncing = ProxiesControllerExt::syncGlobalSelectionEnsured(c);
        co_await std::move(syncing);
    }
}

// Compares the request with the TUN state in force. Turning on asks for authorization first,
// turning off while running needs a restart, and whatever remains is only stored. With TUN off and
// a request for off, nothing is asked or restarted and the result is false.
QCoro::Task<Result<bool>> _requestAdmin(AppController &c, bool enableTun) {
    StateCell<bool> &realTun = c.ref().app.realTunEnableProvider;
    log(u"_requestAdmin: enableTun="_s + boolText(enableTun) + u", realTunEnable="_s + boolText(realTun.value()));
    if (enableTun && !realTun.value()) {
        QCoro::Task<AuthorizeCode> authorizing = c.system().authorizeCore();
        const AuthorizeCode code = co_await std::move(authorizing);
        log(u"_requestAdmin: authorizeCore code="_s + pelko::enumText(code));
        // Authorization failed: the request falls back to off, which is stored and returned as a
        // success holding false. A code that is neither error nor success keeps the request on and
        // goes on without a restart.
        if (code == AuthorizeCode::error) {
            enableTun = false;
        } else if (code == AuthorizeCode::success) {
            QCoro::Task<> restarting = restartCore(c);
            co_await std::move(restarting);
            // The empty error tells the caller to stop here, as the restart has already applied
            // the profile.
            co_return Result<bool>::error(QString());
        }
    } else if (!enableTun && realTun.value() && c.isStart()) {
        log(u"_requestAdmin: TUN→off while running, restart core for clean teardown"_s);
        // Set before the restart, so whatever reads the cell during it finds TUN off and this
        // branch is not entered again.
        realTun.set(false);
        QCoro::Task<> restarting = restartCore(c);
        co_await std::move(restarting);
        co_return Result<bool>::error(QString());
    }
    realTun.set(enableTun);
    log(u"_requestAdmin: final realTunEnable="_s + boolText(enableTun));
    co_return Result<bool>::success(enableTun);
}

}  // namespace CoreControllerExt
