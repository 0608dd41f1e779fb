/*
 * Keeps the flags the root view is chosen from and runs the jobs that change them. The decision
 * gets enterHome as its way home; enterHome passes the region gate, and attachAndEnter then
 * attaches the controller, starts the services, shows home and awaits the bootstrap fetch. Sign-in
 * and a region retry come back through the same enterHome, so it has to bear repeated and
 * overlapping calls. A change of _appReady or _booting is followed by rebuild, which makes QML
 * read the view again.
 */
#include "application/boot/boot_sequence.h"

#include "views/boot/region_texts.h"
#include "common/caught.h"
#include "common/common_print.h"
#include "common/detached_task.h"
#include "common/future_ext.h"
#include "controller/app_controller.h"
#include "controller/boot_account.h"
#include "controller/safe_start_controller_ext.h"
#include "controller/start_controller_ext.h"
#include "providers/state_container.h"
#include "state/global_state.h"

using namespace Qt::StringLiterals;

namespace {

void bootLog(const QString &line, LogLevel level = LogLevel::info) { CommonPrint::instance().log(line, level); }

QString boolText(bool b) { return b ? u"true"_s : u"false"_s; }

// A void task as one that answers true, so a time limit can answer false.
QCoro::Task<bool> completes(QCoro::Task<> task) {
    co_await std::move(task);
    co_return true;
}

// The error is taken by value because this runs detached: the hook's reference may be gone when
// the task resumes, the coroutine's own copy is not.
QCoro::Task<> recordGatewayFailureQuietly(BootRecords *records, GwError error) {
    try {
        QCoro::Task<> recording = records->recordGatewayFailure(std::move(error));
        co_await std::move(recording);
    } catch (...) {
        logCaught(u"gateway failure report"_s, LogLevel::info);
    }
}

}  // namespace

// Members are built in the order the header declares them, so _deps, _selfHeal and _guest must
// stay declared before _decision and _bootstrap, which are made from them. The guest entry and the
// bootstrap fetch get the same _selfHeal, so they share one repair.
BootSequence::BootSequence(AppController &controller, BootRoles roles, Deps deps, QObject *parent)
    : QObject(parent), _controller(controller), _roles(roles), _deps(std::move(deps)),
      _selfHeal(roles.account, _deps.limits.selfHeal), _guest(roles.account, _selfHeal),
      _decision(controller.ref(), {roles.account, _deps.attach, roles.records, roles.screen, _guest}, _deps.autoStart,
                _deps.limits.decision, [this] { return enterHome(); }),
      _region(
          roles.account, [&controller] { return controller.isStart(); }, _mounted),
      _bootstrap(controller, controller.global(), roles.account, _selfHeal, _deps.limits.bootstrap, _mounted,
                 [this] {
                     // _warmUp is built after _bootstrap; using it here is fine because the
                     // callback runs only later, from the fetch.
                     if (_guest.takeFresh()) runDetached(_warmUp.run());
                 }),
      _warmUp(controller, controller.global(), roles.screen, _deps.warmUpUrl, _deps.probeDelay, _deps.limits.warmUp,
              _mounted),
      _periodic(roles.services, roles.records, _deps.limits.periodic, _mounted),
      _revocation(roles.account, controller.ref(), roles.screen, roles.services, _mounted, [this] { rebuild(); }),
      _network(controller, roles.account, roles.services) {
    connect(&_region, &RegionGate::changed, this, [this] { rebuild(); });
    connect(&_region, &RegionGate::retryDue, this, [this] { runDetached(retryRegion()); });
}

// stop returns at once when it has already run, so an explicit call before destruction does no
// harm.
BootSequence::~BootSequence() { stop(); }

bool BootSequence::isStart() const { return _controller.isStart(); }

void BootSequence::start() {
    // Comes first because stop does nothing while this is false, and the hooks set below would
    // then stay in place.
    _mounted = true;
    _roles.services.setGatewayHooks([this] { _revocation.onRevoked(); },
                                    [this](const RegionAccessDecision &d) { _region.onUnavailable(d); });
    StateContainer &c = _controller.ref();
    // Signing in or out changes which view shows.
    c.app.authTokenProvider.listen(this, [this](const auto &, const auto &) { rebuild(); });
    // Turning auto-run off makes a start already under way stale, not only
    // the wish to connect that has not started yet.
    c.config.appSettingProvider.listen(this, [this](const AppSettingProps &before, const AppSettingProps &after) {
        // Only the change from on to off counts; other edits of the settings leave a running start
        // alone.
        if (before.autoRun && !after.autoRun)
            SafeStartControllerExt::invalidateStartEpoch(_controller, u"autoRun turned off by user"_s);
    });
    // An unreadable version leaves _appVer empty and the start goes on.
    const Result<QString> version = _roles.records.readAppVersion();
    if (version) _appVer = *version;
    else bootLog(u"read app version failed: "_s + version.error());
    initClientReports();
    if (_deps.staleProxy.registry) runDetached(cleanupStaleSystemProxy(_deps.staleProxy));
}

void BootSequence::initClientReports() {
    _roles.records.installCrashHandlers();
    BootRecords *records = &_roles.records;
    _roles.records.setUnreachableHook(
        [records](const GwError &unreachable) { runDetached(recordGatewayFailureQuietly(records, unreachable)); });
    _periodic.scheduleReportFlush(true);
}

void BootSequence::stop() {
    if (!_mounted) return;
    _mounted = false;
    _roles.services.setGatewayHooks({}, {});
    // The hook refers to the records, which may go with the view.
    _roles.records.setUnreachableHook({});
    _region.stop();
    _periodic.stop();
    _roles.services.cancelHeartbeat();
}

QCoro::Task<> BootSequence::bootDecision() {
    // The token lives in the coroutine's frame, so it can be asked after a wait even if this
    // object is gone; members may be touched only after that check.
    const Lifetime::Token alive = _lifetime.token();
    QCoro::Task<bool> deciding = _decision.run();
    const bool decided = co_await std::move(deciding);
    // Without a decision _booting stays true, so the view does not fall through to Login while the
    // exit is under way.
    if (!decided || alive.ended()) co_return;
    if (_mounted) {
        _booting = false;
        rebuild();
    }
    Q_EMIT bootDecided();
}

QCoro::Task<> BootSequence::enterHome() {
    const Lifetime::Token alive = _lifetime.token();
    AppController &ctl = _controller;
    bootLog(u"_initApp enter: isAttach="_s + boolText(ctl.isAttach()) + u", appReady="_s + boolText(_appReady));
    // An attached controller needs no second attach or service start; only flags that still keep
    // home from showing are put right.
    if (ctl.isAttach()) {
        if (_mounted && (!_appReady || _booting)) {
            _appReady = true;
            _booting = false;
            rebuild();
        }
        co_return;
    }
    QCoro::Task<bool> gate = _region.allowed();
    const bool allowed = co_await std::move(gate);
    // A refusal leaves the flags as they are; retryRegion calls enterHome again once the region is
    // allowed.
    if (!allowed) co_return;
    if (alive.ended()) co_return;
    // Asked after the gate's wait, since another call, such as a sign-in, may have begun attaching
    // meanwhile. Nothing suspends between this check and the setting of the flag, so two calls
    // cannot both pass.
    if (_attachRunning) {
        bootLog(u"_initApp: attach in progress, skip duplicate call"_s);
        co_return;
    }
    if (!_roles.screen.navigatorReady()) {
        bootLog(u"_initApp: navigator context is null"_s, LogLevel::warning);
        // The whole of enterHome runs again after the next frame, the region gate included.
        _roles.screen.afterNextFrame([this, alive] {
            if (!alive.ended()) runDetached(enterHome());
        });
        co_return;
    }
    co_await attachAndEnter();
}

QCoro::Task<> BootSequence::attachAndEnter() {
    const Lifetime::Token alive = _lifetime.token();
    AppController &ctl = _controller;
    StateContainer &c = ctl.ref();
    _attachRunning = true;
    bootLog(u"_initApp: begin attach"_s);
    try {
        // The attach gets its own shared copy of the services, as it may go on running after the
        // limit below has ended the wait.
        QCoro::Task<> attaching = InitControllerExt::attach(
            ctl, this, std::make_shared<const InitControllerExt::AttachServices>(_deps.attach));
        QCoro::Task<bool> bounded =
            FutureExt::withTimeout<bool>(completes(std::move(attaching)), _deps.limits.attach, [] { return false; });
        const bool done = co_await std::move(bounded);
        bootLog(u"_initApp: attach done"_s);
        if (!done)
            bootLog(u"_initApp: attach timeout (40s), entering home anyway, retry connect manually"_s,
                    LogLevel::warning);
    } catch (...) {
        // A failed attach does not keep the user out: the code below runs as after a successful
        // one.
        logCaught(u"_initApp: attach failed"_s);
    }
    if (alive.ended()) co_return;
    _attachRunning = false;

    _periodic.scheduleAutoUpdate();
    _roles.services.startHeartbeat();
    _roles.services.initLink();
    // A start at login with silent launch on stays in the tray: the attach
    // kept the window hidden, and entering home must not undo that.
    const bool silent = _deps.autoStart && c.config.appSettingProvider.value().silentLaunch;
    // Silent needs both conditions: a start by hand with silentLaunch on still shows the window.
    if (!silent) _roles.screen.showWindow();
    if (_mounted) {
        // The flags change before homeEntered is sent, so its receivers already read the new view.
        _appReady = true;
        _booting = false;
        rebuild();
    }
    bootLog(u"_initApp: appReady=true, entering home"_s);
    Q_EMIT homeEntered();
    const AppSettingProps settings = c.config.appSettingProvider.value();
    // This notes the wish to connect only when autoRun is on and the controller has not started.
    if (settings.autoRun && !isStart())
        SafeStartControllerExt::noteAutoConnectIntent(ctl, u"boot: autoRun on, not connected yet"_s);
    if (settings.autoCheckUpdate) _roles.services.maybeCheckUpdate();
    _periodic.scheduleChatWarmUp();
    QCoro::Task<> fetching = _bootstrap.run();
    co_await std::move(fetching);
    if (alive.ended()) co_return;
    Q_EMIT bootSettled();
}

void BootSequence::loginSucceeded() {
    const bool loggedIn = _roles.account.isLoggedIn();
    bootLog(u"login-success callback: token="_s + boolText(loggedIn) + u", gwLoggedIn="_s + boolText(loggedIn));
    // Set before enterHome, because the view needs a token in the provider as well as _appReady to
    // show home.
    _controller.ref().app.authTokenProvider.set(loggedIn ? std::optional(signedInToken()) : std::nullopt);
    runDetached(enterHome());
    // enterHome returns early when the controller is already attached and then starts no
    // heartbeat, so a later sign-in needs this call.
    _roles.services.startHeartbeat();
}

QCoro::Task<> BootSequence::retryRegion() {
    const Lifetime::Token alive = _lifetime.token();
    QCoro::Task<bool> checking = _region.retry();
    const bool allowed = co_await std::move(checking);
    // Awaited, so retryRegion ends only when enterHome does.
    if (allowed && !alive.ended()) co_await enterHome();
}

void BootSequence::retryRegionAccess() { runDetached(retryRegion()); }

void BootSequence::onConnectivityChanged(const QList<ConnectivityKind> &kinds) {
    _network.onConnectivityChanged(kinds);
}

// The order of the checks is the rule: a refused region hides even a signed-in home. _appReady
// stays true once set, so after a sign-out the missing token alone gives Login, and a new token
// brings Home back without another attach.
BootSequence::HomeView BootSequence::view() const {
    if (_region.denied()) return HomeView::Region;
    const bool loggedIn = _controller.ref().app.authTokenProvider.value().has_value();
    if (_appReady && loggedIn) return HomeView::Home;
    if (_booting) return HomeView::Booting;
    return HomeView::Login;
}

namespace {

// Before any decision the country is empty and the texts are made without it.
RegionTexts currentRegionTexts(const BootScreen &screen, const std::optional<RegionAccessDecision> &d) {
    return regionUnavailableTexts(screen.localeName(), d ? d->observedCountry : QString());
}

}  // namespace

// The three texts are worked out on each read, so a new locale shows once viewChanged makes QML
// read them again.
QString BootSequence::regionTitle() const { return currentRegionTexts(_roles.screen, _region.decision()).title; }
QString BootSequence::regionBody() const { return currentRegionTexts(_roles.screen, _region.decision()).body; }
QString BootSequence::regionButton() const { return currentRegionTexts(_roles.screen, _region.decision()).button; }
// Goes by the start of the locale name: "fa" and "fa_IR" give true, "en" and "zh_TW" false.
bool BootSequence::regionRightToLeft() const { return _roles.screen.localeName().startsWith(u"fa"_s); }
