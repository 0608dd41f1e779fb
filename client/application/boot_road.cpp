#include "application/boot_road.h"

#include "application/program_boot_roles.h"
#include "application/boot/boot_sequence.h"
#include "manager/shell/desktop_shell.h"
#include "common/analytics/analytics.h"
#include "common/analytics/analytics_store.h"
#include "common/analytics/client_report_outbox.h"
#include "common/antiblock/gateway_client.h"
#include "common/antiblock/gateway_request_path.h"
#include "common/antiblock/gateway_service.h"
#include "common/app_path.h"
#include "common/detached_task.h"
#include "common/desktop_hooks/launch.h"
#include "models/preferences.h"
#include "common/system_proxy/proxy.h"
#include "common/desktop/system_operations.h"
#include "common/task/worker.h"
#include "common/desktop/window.h"
#include "controller/app_controller.h"
#include "controller/connect_flow_services.h"
#include "controller/scheduler_services.h"
#include "controller/safe_start_controller_ext.h"
#include "controller/start_controller_ext.h"
#include "core/core_digest.h"
#include "core/helper_client.h"
#include "l10n/app_localizations.h"
#include "manager/heartbeat/heartbeat.h"
#include "manager/heartbeat/session_limit.h"
#include "platform/program/heap_release.h"
#include "platform/desktop/quick_window_service.h"
#include "platform/registry.h"
#include "providers/state_container.h"
#include "state/global_state.h"

#include <QSysInfo>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// From the end of the boot's work until the first connection's checks (the
// public address, the guest's node warm-up, the smart switch) have ended.
constexpr std::chrono::seconds kFirstConnectionSettles{30};

}  // namespace

BootRoad::BootRoad(Inputs in) : _container(in.container), _controller(in.controller), _windowService(in.windowService) {
    // The heartbeat and the connection session it reports on, owned by the
    // root view's state like the boot itself.
    SessionLimit::Deps limitDeps;
    limitDeps.controller = in.controller;
    limitDeps.updateStatus = [controller = in.controller](bool start) {
        return SetupControllerExt::updateStatus(*controller, start);
    };
    limitDeps.sendHeartbeat = [this] {
        if (_heartbeat) runDetached(_heartbeat->sendHeartbeat());
    };
    Heartbeat::bindTrafficMark(limitDeps, Analytics::instance());
    _sessionLimit = std::make_unique<SessionLimit>(std::move(limitDeps));

    _heartbeatStore = std::make_unique<SharedPreferencesAnalyticsStateStore>();
    Heartbeat::Deps beat;
    beat.controller = in.controller;
    beat.gateway = &gateway();
    beat.sessionLimit = _sessionLimit.get();
    beat.store = _heartbeatStore.get();
    beat.telemetry = Heartbeat::telemetryOf(Analytics::instance());
    beat.windowOpen = [service = in.windowService] { return service->isOpen(); };
    beat.appVersion = [this] { return _sequence ? _sequence->appVersion() : std::nullopt; };
    beat.osVersion = QSysInfo::prettyProductName();
    beat.networkType = [this] { return _sequence ? _sequence->networkType() : u"unknown"_s; };
    if (in.connectFlow) in.connectFlow->bindHeartbeat(beat);
    // The scheduler takes the heartbeat's reply first, through this hand-over alone.
    if (in.scheduler) beat.scheduler = &in.scheduler->heartbeatSide();
    // The outbox both report flushes send, the heartbeat's and the periodic one.
    ClientReportOutbox &reports = clientReportOutbox();
    _heartbeat = std::make_unique<Heartbeat>(std::move(beat), reports);

    BootSequence::Deps deps;
    Window *window = in.window;
    DesktopShell *shell = in.shell;
    GlobalState *global = in.global;
    auto &a = deps.attach;
    a.updateTray = [shell] { shell->system().updateTray(); };
    a.updateAutoLaunch = [shell](bool wanted) { return shell->autoLaunch().updateStatus(wanted); };
    a.showWindow = [window] { window->show(); };
    a.hideWindow = [window] { window->hide(); };
    a.preferencesUsable = [] { return Preferences::instance().isInit(); };
    a.confirmClearPreferences = [global, window]() -> QCoro::Task<bool> {
        // A silent start keeps the window hidden: the question must be seen.
        window->show();
        MessageRequest request;
        request.title = AppLocalizations().tip();
        request.message = AppLocalizations().cacheCorrupt();
        auto asking = global->showMessage(std::move(request));
        const std::optional<bool> answer = co_await std::move(asking);
        co_return answer.value_or(false);
    };
    a.preferencesPath = AppPath::instance().sharedPreferencesPath();
    a.handleExit = [exit = in.exitProgram]() -> QCoro::Task<> {
        if (exit) exit();
        co_return;
    };
    a.stopCoreByHelper = []() -> QCoro::Task<bool> {
        HelperClient helper(HelperClient::Options{HelperClient::portFromEnvironment(), CoreDigest::coreSHA256(),
                                                  AppPath::instance().corePath(), std::chrono::milliseconds(2000)});
        auto stopping = helper.stopCoreByHelper();
        co_return co_await std::move(stopping);
    };
    a.corePath = AppPath::instance().corePath();

    deps.autoStart = global->autoStart;
    deps.staleProxy.registry = currentUserRegistry();
    deps.staleProxy.isStarted = [controller = in.controller] { return controller->isStart(); };
    deps.staleProxy.clearProxy = clearStaleProxyOverChannel;
    _bootScreen = std::make_unique<ProgramBootScreen>(*window, *in.windowService, *shell);
    _bootRecords = std::make_unique<ProgramBootRecords>(reports);
    _bootServices = std::make_unique<ProgramBootServices>(*_heartbeat, *shell, *in.controller, in.checkUpdate);
    _sequence = std::make_unique<BootSequence>(
        *in.controller, BootRoles{*_bootScreen, *_bootRecords, *_bootServices, *in.account}, std::move(deps));
}

BootRoad::~BootRoad() = default;

void BootRoad::start() {
    listenToStartAndTraffic();
    releaseFreedHeapWhenSettled();
    _sequence->start();
}

// What the start-up freed would otherwise stay in the allocator's heaps, as
// resident memory, until the program happens to reuse it. It goes back to the
// system once the boot's work is over and the home view is drawn, and again
// when the first connection's checks and the guest's warm-up that follow a
// start at login have ended too.
void BootRoad::releaseFreedHeapWhenSettled() {
    const auto release = [] { runDetached(pelko::task::runInWorker([] { HeapRelease::releaseFreed(); })); };
    QObject::connect(_sequence.get(), &BootSequence::bootSettled, &_listeners,
                     [this, service = _windowService, release] {
                         service->afterNextFrame(release);
                         QTimer::singleShot(kFirstConnectionSettles, &_listeners, release);
                     });
}

void BootRoad::listenToStartAndTraffic() {
    _isStart = _container->layout.isStartProvider.watch();
    _isStart->cell.listen(&_listeners, [this](const bool &, const bool &started) {
        if (started) {
            SafeStartControllerExt::cancelAutoConnectIntent(*_controller, u"connected"_s);
            _sessionLimit->beginConnectionSession();
            _sessionLimit->scheduleSessionLimit();
        } else {
            _sessionLimit->endConnectionSession();
        }
    });
    _container->app.totalTrafficProvider.listen(&_listeners, [this](const Traffic &before, const Traffic &now) {
        const bool grew = now.up.toInt() > before.up.toInt() || now.down.toInt() > before.down.toInt();
        if (grew && !Analytics::instance().trafficMarkedToday())
            runDetached(_sessionLimit->markNodeUsedIfProxyTraffic());
    });
}

void BootRoad::afterFirstFrame() { runDetached(_sequence->bootDecision()); }
