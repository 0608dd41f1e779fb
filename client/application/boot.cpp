/*
 * Brings the program up in one fixed order and keeps the resulting objects in members. The
 * constructor makes what can exist before any waiting: the view, its window service, the exit
 * overlay, the system proxy and the link channel. The coroutine begun by start() then reads
 * preferences and global state, builds the controller, shell and screens over them, and mounts the
 * root view. Later objects receive references or bare pointers to earlier ones, so the order of
 * the calls is the order of dependency. Step names recorded on the way become the trace of a
 * failed start, which ends in an error screen. The shell's managers and the boot's decision follow
 * the first frame.
 */
#include "application/boot.h"

#include "application/screens/program_screens.h"
#include "views/home/home_services.h"

#include "application/app_services.h"
#include "common/desktop_hooks/picker.h"
#include "views/root/app_state_qml.h"
#include "application/boot_road.h"
#include "controller/connect_flow_services.h"
#include "manager/connect_flow/connect_flow_model.h"
#include "controller/scheduler_services.h"
#include "application/boot/boot_sequence.h"
#include "views/account/panel_account_backend.h"
#include "views/checkin/gateway_checkin_backend.h"
#include "views/update/update_dialogs.h"
#include "views/rescue_import/rescue_backend.h"
#include "views/diagnostics/gateway_diagnostics_probes.h"
#include "views/login/login_services.h"
#include "views/login/saved_credentials.h"
#include "views/login/panel_login_account.h"
#include "views/register/panel_register_account.h"
#include "platform/keychain_secure_storage.h"
#include "manager/shell/desktop_messages.h"
#include "platform/locales/desktop_languages.h"
#include "manager/shell/desktop_shell.h"
#include "manager/shell/hotkey_manager.h"
#include "application/system_info.h"
#include "common/future_ext.h"
#include "common/analytics/analytics.h"
#include "common/analytics/client_report_outbox.h"
#include "common/analytics/crash_qml_hook.h"
#include "common/analytics/crash_reporter.h"
#include "common/analytics/native_crash_marker_reporter.h"
#include "common/antiblock/gateway_service.h"
#include "common/antiblock/log.h"
#include "common/update/update_checker.h"
#include "controller/exit_controller_ext.h"
#include "common/app_path.h"
#include "common/caught.h"
#include "common/common_print.h"
#include "common/detached_task.h"
#include "common/desktop_hooks/launch.h"
#include "common/desktop_hooks/lock.h"
#include "common/network_overrides.h"
#include "common/desktop_hooks/navigation.h"
#include "common/desktop/system.h"
#include "common/desktop/system_operations.h"
#include "common/desktop/tray.h"
#include "models/preferences.h"
#include "common/prefs_guard.h"
#include "common/desktop_hooks/protocol.h"
#include "common/system_proxy/proxy.h"
#include "common/desktop/render.h"
#include "common/request/http_overrides.h"
#include "common/request/request.h"
#include "common/task/store/old_to_now_task.h"
#include "common/task/worker.h"
#include "common/desktop/window.h"
#include "controller/app_controller.h"
#include "controller/app_request_host.h"
#include "controller/controller_shared.h"
#include "controller/controller_shell.h"
#include "controller/flow_start_port.h"
#include "controller/gateway_boot_account.h"
#include "controller/start_controller_ext.h"
#include "core/core_controller.h"
#include "core/core_digest.h"
#include "database/database.h"
#include "l10n/app_localizations.h"
#include "widgets/status_manager.h"
#include "pages/init_error_report.h"
#include "platform/desktop/appearance.h"
#include "platform/desktop/desktop_entry.h"
#include "platform/desktop/file_dialogs.h"
#include "platform/desktop/hotkey_service.h"
#include "platform/desktop/linux/font_warm_up.h"
#include "platform/desktop/linux/local_link_channel.h"
#include "platform/services/tray_service.h"
#include "platform/desktop/window_ext_channel.h"
#include "platform/desktop_proxy_mirror.h"
#include "platform/desktop/quick_render_target.h"
#include "platform/desktop/quick_window_service.h"
#include "platform/registry.h"
#include "platform/proxy_channel/system_proxy_channel.h"
#include "providers/state_container.h"
#include "state/global_state.h"
#include "state/startup_error.h"
#include "views/links/link_prompts.h"
#include "controller/exiting_overlay.h"
#include "views/exit/quick_exit_overlay_host.h"

#include <QCoreApplication>
#include <QUrl>
#include <QNetworkProxyFactory>
#include <QQmlEngine>
#include <QQuickView>

#include <cstdlib>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

void log(const QString &line, LogLevel level) { CommonPrint::instance().log(line, level); }

// A one-shot start-up record whose failure only goes to the log.
QCoro::Task<> quietly(QCoro::Task<> task) {
    try {
        // Awaited inside the try, so an exception thrown after the task has suspended is caught
        // here too; run detached, the task has no caller that could take it.
        co_await std::move(task);
    } catch (...) {
        logCaught(u"start record not written"_s, LogLevel::info);
    }
}

// Starts product analytics and records the start's events; a failure only
// goes to the log.
QCoro::Task<> bootAnalytics(bool autoStart) {
    try {
        Analytics &analytics = Analytics::instance();
        auto starting = analytics.init(QCoreApplication::applicationVersion(),
                                       [](const QString &line) { log(line, LogLevel::info); });
        co_await std::move(starting);
        // These two wait for init() to finish but nothing waits for them: each runs detached under
        // quietly(), so one failing touches neither the other nor the event below.
        runDetached(quietly(analytics.trackFirstOpen()));
        runDetached(quietly(analytics.trackWindowsNewInstallDirect()));
        Json props = Json::object();
        props["auto_start"] = autoStart;
        analytics.track(u"app_start"_s, props);
        // A start at login is not counted as a day of use: it still sends app_start, with
        // auto_start true, but no daily record.
        if (!autoStart) runDetached(quietly(analytics.trackDailyActive()));
    } catch (...) {
        // Analytics never stops the start.
        logCaught(u"analytics start failed"_s, LogLevel::info);
    }
}

// Passed to the window as a callback, so the registration happens when the window asks for it. The
// path is that of the executable running now, and the scheme list is the one the link channel
// filters by.
void registerSchemes() {
    const Protocol protocol(currentUserRegistry(), QCoreApplication::applicationFilePath(),
                            DesktopEntry::applicationsDir());
    for (const QString &scheme : Protocol::schemes()) protocol.registerScheme(scheme);
}

// The window is captured by reference in initWindow, and messages and languages go in by reference
// too, so the caller keeps all three alive for as long as the returned state may use them.
std::unique_ptr<GlobalState> globalStateFor(Window &window, UserMessages &messages, Languages &languages) {
    GlobalState::Deps deps;
    deps.preferences = &Preferences::instance();
    deps.database = &Database::instance();
    deps.oldToNow = [](Json settings) { return oldToNowTask(std::move(settings)); };
    deps.packageInfo = [] { return PackageInfo{u"Pelko VPN"_s, QCoreApplication::applicationVersion()}; };
    deps.platformBrightness = Appearance::platformBrightness;
    deps.accentColor = Appearance::accentColor;
    deps.dynamicPrimary = Appearance::dynamicPrimary;
    deps.initWindow = [&window](WindowProps props) { return window.init(std::move(props)); };
    // Of the navigation inputs only openLogs changes which items are offered.
    deps.navigationItems = [](const NavigationInputs &inputs) { return Navigation::getItems(inputs.openLogs); };
    return std::make_unique<GlobalState>(std::move(deps), messages, languages);
}

}  // namespace

Boot::Boot(QStringList arguments, QObject *parent)
    : QObject(parent), _arguments(std::move(arguments)),
      _fonts(std::make_unique<FontWarmUp>(fillFontDatabaseInWorker())), _view(std::make_unique<QQuickView>()),
      _messages(std::make_unique<DesktopMessages>()), _languages(std::make_unique<DesktopLanguages>()) {
    // Qt 6.4 does not look for modules in the resources by itself.
    _view->engine()->addImportPath(u"qrc:/qt/qml"_s);
    // The root item follows the window's size; the window does not take its size from the root
    // item.
    _view->setResizeMode(QQuickView::SizeRootObjectToView);
    _view->setTitle(u"Pelko VPN"_s);
    // Fills the window wherever the scene has painted nothing yet, so it is what shows before the
    // first content.
    _view->setColor(QColor(0x0E, 0x11, 0x16));
    _windowService = std::make_unique<QuickWindowService>(*_view, QSizeF(760, 760));
    // Until the window manager takes over closing: a close request ends the program.
    _windowService->setOnCloseRequested([] { QCoreApplication::quit(); });
    _renderTarget = std::make_unique<QuickRenderTarget>(*_view);
    // Render works through a bare pointer to the target, which is why the target is made first and
    // kept in a member of its own.
    _render = std::make_unique<Render>(_renderTarget.get(), Throttler::instance());
    _exitOverlayHost = std::make_unique<QuickExitOverlayHost>(*_view, *_view->engine(), *_windowService);
    // The overlay belongs to the process but its host to this object, so the destructor has to
    // take the host out again.
    ExitingOverlay::instance().setHost(_exitOverlayHost.get());
    // The native side of the "proxy" channel, and the facade callers use.
    _systemProxy = std::make_unique<SystemProxyChannel>(currentUserRegistry(),
                                                        [] { return DesktopProxyMirror::forThisDesktop(); });
    _systemProxy->install();
    installProxy();
    Window::Deps deps;
    deps.service = _windowService.get();
    deps.acquireLock = [] { return SingleInstanceLock::instance().acquire(AppPath::instance().lockFilePath()); };
    // _Exit ends the process at once: no destructors, no atexit handlers, no flushing of stdio
    // buffers. Whatever must survive has to be written before this is called.
    deps.exitProcess = [] { std::_Exit(0); };
    deps.registerSchemes = registerSchemes;
    deps.render = _render.get();
    _window = std::make_unique<Window>(std::move(deps));

    // This process holds the single-instance lock (main took it): links a
    // second start forwards come here, and so does the one this start was given.
    _links = std::make_unique<LocalLinkChannel>(LocalLinkChannel::socketPathFor(AppPath::instance().homeDirPath()),
                                                Protocol::schemes());
    _links->listen();
    // Only arguments acceptable for the registered schemes are delivered as links; the
    // --auto-start flag is read separately in readArguments(). The shell that takes this channel
    // is made much later, in makeShell(), so a link delivered here arrives before there is a
    // shell.
    for (const QString &argument : _arguments)
        if (LocalLinkChannel::acceptable(argument, Protocol::schemes())) _links->deliver(argument);
}

// Takes back the process-wide registrations that point into this object. Members are destroyed
// only after this body has run, so here the shell, the services and the request host still exist
// while the view is emptied and the proxy factory is dropped. The test on _requestHost covers a
// start that ended before makeControllerParts().
Boot::~Boot() {
    ExitingOverlay::instance().setHost(nullptr);
    // The root view's bindings read the shell and the services: it goes before
    // them, or every binding runs once more against an object already gone.
    _view->setSource(QUrl());
    // The process-wide proxy rule reads the request host, which goes with the boot.
    if (_requestHost) QNetworkProxyFactory::setApplicationProxyFactory(nullptr);
}

// Gives the caller no result: run() handles its own exceptions, and the outcome is told by the
// rootMounted() and failed() signals.
void Boot::start() { runDetached(run()); }

// Call it before the work it names, so that a throw finds the name already in the list. Nothing
// here removes names, so the trace shows the whole way to the failure and not just the last step.
void Boot::step(const QString &name) { _steps.push_back(name); }

// Builds a stack-like text from the recorded names, newest first. A start that fails on the
// network overrides has the steps toolkit, auto-start flag, network overrides and gives "#0 main
// (network overrides)", "#1 main (auto-start flag)", "#2 main (toolkit)". The number is padded to
// eight characters, so the names stay aligned from #10 on.
QString Boot::trace() const {
    // Innermost first: the global state's step, then the entry point's.
    QStringList frames;
    // _global is stored before its init is awaited, so a failure inside that init finds the
    // state's own step here. In an earlier failure the pointer is still null and only the entry
    // point's frames appear.
    if (_global && !_global->currentStep().isEmpty())
        frames.push_back(u"GlobalState._initData ("_s + _global->currentStep() + u')');
    // The index is signed on purpose of the countdown: with no steps it starts at -1 and the loop
    // does not run.
    for (qsizetype i = _steps.size() - 1; i >= 0; --i) frames.push_back(u"main ("_s + _steps[i] + u')');
    QStringList lines;
    for (qsizetype i = 0; i < frames.size(); ++i)
        lines.push_back(QString(u'#' + QString::number(i)).leftJustified(8) + frames[i]);
    return lines.join(u'\n');
}

// The order is forced by what each call reads: makeShell() needs the request from
// makeControllerParts(), makeController() the shell's tray, makeScreens() the services and the
// connect flow, makeBootRoad() the account and the update checker from makeScreens(), and
// makeLogin() the boot road. The two awaits give control back to the event loop, so events can
// arrive while the later members are still null.
QCoro::Task<> Boot::run() {
    try {
        readArguments();
        installLogging();
        preloadRoot();
        co_await checkEarlierRuns();
        co_await makeGlobalState();
        makeControllerParts();
        step(u"desktop shell"_s);
        makeShell();
        makeController();
        step(u"root view"_s);
        makeScreens();
        makeBootRoad();
        makeLogin();
        mountRoot();
    } catch (...) {
        // A coroutine may not co_await inside a handler, so fail() is a plain function and starts
        // whatever needs waiting as a detached task.
        fail(std::current_exception());
    }
}

void Boot::readArguments() {
    // Only the name is recorded. As the first step of run() it is the bottom frame of a failed
    // start's trace.
    step(u"toolkit"_s);
    step(u"auto-start flag"_s);
    // Matches the whole argument, at any position. The flag later reaches analytics, the global
    // state, the shell and the choice in mountRoot() whether to show the window.
    _autoStart = _arguments.contains(u"--auto-start"_s);

    step(u"network overrides"_s);
    // An error in the overrides ends the start here, before analytics or the gateway are set up,
    // rather than letting the program go on without them.
    if (const Result<NetworkOverrides> &overrides = NetworkOverrides::current(); !overrides)
        throw StartupError(overrides.error());
}

void Boot::installLogging() {
    step(u"gateway log"_s);
    setGwLogSink([](const QString &line) { log(u"[GW] "_s + line, LogLevel::info); });

    step(u"log file"_s);
    // Not waited for, so a slow disk does not hold up the start; the steps that follow cannot
    // count on the log file being open.
    runDetached(pelko::task::runInWorker([] { CommonPrint::instance().initFile(); }));

    step(u"crash handlers"_s);
    // The stack is optional: without one the line simply ends after "stack: ".
    CrashReporter::instance().installHandlers([](const FrameworkError &e) {
        log(u"exception: "_s + e.text + u" stack: "_s + e.stack.value_or(QString()), LogLevel::warning);
    });
    // Connected before preloadRoot() hands the engine its first component, so warnings from the
    // root view have somewhere to go.
    connectQmlWarnings(*_view->engine());
}

// The preferences file made usable, analytics started and what earlier runs
// left behind reported; the guard's findings are reported once analytics
// can take them.
QCoro::Task<> Boot::checkEarlierRuns() {
    step(u"preferences guard"_s);
    const PrefsGuard guard(AppPath::instance().sharedPreferencesPath());
    // Awaited here because the file has to be usable before makeGlobalState() hands Preferences to
    // the global state. The result is held until the report step below.
    const PrefsGuardResult guarded = co_await guard.ensureUsable();

    step(u"analytics"_s);
    co_await bootAnalytics(_autoStart);

    step(u"crash markers"_s);
    co_await NativeCrashMarkerReporter::instance().reportPending(300ms, 4, 400ms);

    step(u"preferences report"_s);
    reportPrefsGuard(
        guarded, [](const QString &line, LogLevel level) { log(line, level); },
        [](const QString &event, const Json &props) { Analytics::instance().track(event, props); });
}

QCoro::Task<> Boot::makeGlobalState() {
    step(u"global state"_s);
    const qint64 version = systemVersion();
    _global = globalStateFor(*_window, *_messages, *_languages);
    // Set before init() is called, so the flag is already in place while the state initialises.
    _global->autoStart = _autoStart;
    // The container comes out of this await. The shell, the request host, the controller and the
    // screens all dereference it, so none of them can be made earlier.
    _container = co_await _global->init(version, CoreDigest::coreSHA256());
}

// What the controller stands on and the desktop shell sends through: the
// state its operations share, node scheduling, the client's own requests.
void Boot::makeControllerParts() {
    step(u"controller parts"_s);
    // Made first because the scheduler and the request host below are each given a part of it.
    _shared = std::make_unique<ControllerShared>();
    // The smart node-selection engine takes the global state's telemetry queue as its sink.
    SchedulerServices::Options scheduling;
    scheduling.gateway = &gateway();
    // Holds a bare pointer to the global state, so the scheduler must not send telemetry once that
    // state is gone.
    scheduling.telemetrySink = [global = _global.get()](Json event) { global->queueTelemetryEvent(std::move(event)); };
    _scheduler = std::make_unique<SchedulerServices>(CoreController::instance(), _shared->schedulerIdentity,
                                                     std::move(scheduling));
    // The same host serves the client's own requests and, from makeController() on, the
    // application's proxy factory, so both go by one proxy rule.
    _requestHost = std::make_unique<AppRequestHost>(*_container, *_global, _shared->attached);
    _request = std::make_unique<Request>(*_requestHost, gateway());
}

// The controller over its parts and the desktop side, and the connect flow over it.
void Boot::makeController() {
    step(u"controller"_s);
    // Needs the shell already made, since controllerShell() takes the address of its tray. Passing
    // the system proxy is what gives the services a system-proxy manager.
    _services = std::make_unique<AppServices>(*_container, *_global,
                                              AppServices::ControllerParts{.shared = *_shared,
                                                                           .scheduler = *_scheduler,
                                                                           .requestHost = *_requestHost,
                                                                           .request = *_request,
                                                                           .shell = controllerShell()},
                                              _window.get(), *_windowService, _systemProxy.get());
    // Built over the controller and flow port that the services own, and over the scheduler's node
    // selection, so it comes after both.
    _connectFlow = createConnectFlow(_services->controller(), _services->flowPort(), &_scheduler->smartSelect());

    step(u"http client factory"_s);
    // release() hands the factory to Qt, which owns it from here and deletes it when another one,
    // or null, is set.
    QNetworkProxyFactory::setApplicationProxyFactory(std::make_unique<TarnvelHttpOverrides>(*_requestHost).release());
}

// The gateway's account and the backends, dialogs and probes the screens
// use, then every screen's services.
void Boot::makeScreens() {
    _appState = std::make_unique<AppStateQml>(*_container);
    // Profile files for the account are fetched through the services' request object, captured by
    // address, so the account must not fetch after the services are gone.
    _account = std::make_unique<GatewayBootAccount>(
        gatewayParts(), [request = &_services->request()](QString url, SubscriptionFunnelSink *funnel) {
            return request->getFileResponseForUrlDirect(std::move(url), false, funnel);
        });
    _accountBackend = std::make_unique<PanelAccountBackend>(_account->panel(), gateway());
    _checkinBackend = std::make_unique<GatewayCheckinBackend>(gateway(), clientReportOutbox());
    // Placed here because _updateChecker and _updateDialogs are read further down in this method;
    // moved below them, it would leave null pointers in the callbacks and in the screens' parts.
    makeUpdates();
    _rescueBackend = std::make_unique<GatewayRescueBackend>(gatewayParts());
    _diagnosticsProbes = std::make_unique<GatewayDiagnosticsProbes>(
        gatewayParts(), *_container, [account = _account.get()] { return account->repairConnection(); });
    UpdateChecker *checker = _updateChecker.get();
    // The check the user asks for. It uses the same checker as the boot road, which calls
    // maybeCheckOnStartup() instead.
    const auto checkUpdate = [checker] { runDetached(checker->checkManually()); };
    // One store for two uses: makeLogin() gives it to the sign-in services, and forgetSecrets
    // below clears the account's secrets from it.
    _loginSecrets = std::make_unique<KeychainSecureStorage>(u"Pelko VPN"_s);
    const auto forgetSecrets = [session = _account.get(), prefs = &gatewayParts().prefs,
                                secrets = _loginSecrets.get()] {
        return forgetAccountSecrets(*session, *prefs, *secrets);
    };
    _screens =
        std::make_unique<ProgramScreens>(ProgramScreens::Deps{.dashboard = {.controller = _services->controller(),
                                                                            .system = _shell->system(),
                                                                            .flowScreen = _connectFlow->screen(),
                                                                            .flow = connectFlow(),
                                                                            .smartSelect = _scheduler->smartSelect(),
                                                                            .account = *_account,
                                                                            .request = _services->request()},
                                                              .session = *_account,
                                                              .picker = _shell->picker(),
                                                              .database = Database::instance(),
                                                              .preferences = Preferences::instance(),
                                                              .suspendHotKeys =
                                                                  [shell = _shell.get()](bool on) {
                                                                      // Looked up at each call instead of being captured,
                                                                      // since there may be no hotkey manager; without one
                                                                      // there is nothing to suspend and the call does
                                                                      // nothing.
                                                                      if (HotKeyManager *m = shell->hotkeys())
                                                                          m->setSuspended(on);
                                                                  },
                                                              .checkUpdate = checkUpdate,
                                                              .forgetSecrets = forgetSecrets,
                                                              .accountBackend = _accountBackend.get(),
                                                              .storePanel = &_account->panel(),
                                                              .checkinBackend = _checkinBackend.get(),
                                                              .updateDialogs = _updateDialogs.get(),
                                                              .rescueBackend = _rescueBackend.get(),
                                                              .diagnosticsProbes = _diagnosticsProbes.get()});
}

// The update checker over its dialogs; the home screen shows them.
void Boot::makeUpdates() {
    AppController &controller = _services->controller();
    GlobalState *global = _global.get();
    // Leaving the program from an update dialog goes through the controller's exit handling, not
    // straight to QCoreApplication as the boot road's exitProgram does.
    UpdateDialogs::Deps updates = UpdateDialogs::forGateway(
        gateway(), [global](const QString &text) { global->showNotifier(text); },
        [&controller] { runDetached(SystemControllerExt::handleExit(controller)); });
    updates.scratchDir = AppPath::instance().tempDirPath();
    _updateDialogs = std::make_unique<UpdateDialogs>(std::move(updates));
    UpdateChecker::Options options;
    options.mirror = UpdateMirror::current();
    // Takes the dialogs by reference, so they are made first.
    _updateChecker = std::make_unique<UpdateChecker>(*_updateDialogs, std::move(options));
}

// Made between makeScreens(), which supplies the account and the update checker, and makeLogin(),
// whose success callback calls into it. Nothing runs yet: mountRoot() calls start() once the view
// is mounted, and afterFirstFrame() once the shell's managers are attached.
void Boot::makeBootRoad() {
    UpdateChecker *checker = _updateChecker.get();
    _bootRoad = std::make_unique<BootRoad>(
        BootRoad::Inputs{.container = _container.get(),
                         .global = _global.get(),
                         .controller = &_services->controller(),
                         .window = _window.get(),
                         .shell = _shell.get(),
                         .windowService = _windowService.get(),
                         .account = _account.get(),
                         .connectFlow = _connectFlow.get(),
                         .scheduler = _scheduler.get(),
                         .exitProgram = [] { QCoreApplication::exit(0); },
                         .checkUpdate = [checker] { runDetached(checker->maybeCheckOnStartup()); }});
}

// The sign-in screen's account, its sign-up and its services.
void Boot::makeLogin() {
    GatewayBootAccount *account = _account.get();
    _loginAccount = std::make_unique<PanelLoginAccount>(account->panel(), gateway(),
                                                        [account] { return account->repairConnection(); });
    _registerAccount = std::make_unique<PanelRegisterAccount>(account->panel(), gateway());
    // onLoginSuccess captures the boot road's pointer as it is at this moment, so making the
    // sign-in services before the boot road would capture null.
    _login = std::make_unique<LoginServices>(
        LoginServices::Deps{.account = *_loginAccount,
                            .registerAccount = *_registerAccount,
                            .prefs = gatewayParts().prefs,
                            .secrets = *_loginSecrets,
                            .container = *_container,
                            .onLoginSuccess = [road = _bootRoad.get()] { road->sequence().loginSucceeded(); },
                            .rescueBackend = _rescueBackend.get(),
                            .diagnosticsProbes = _diagnosticsProbes.get()});
}

// The root view, the shell behind it and the boot road, which takes the user
// through sign-in and the attach to the home screen.
namespace {

// One URL for both the preload and the mount: the compiled result is found again only under the
// same address.
const QString &rootUrl() {
    static const QString url = u"qrc:/qt/qml/Pelko/App/Application.qml"_s;
    return url;
}

}  // namespace

// The loader thread compiles the root view and its imports while this thread
// waits on the preferences and the database; mounting it then finds them
// compiled instead of waiting for each in turn. Nothing is created here.
void Boot::preloadRoot() {
    // Errors are not looked at here. A root view that does not compile shows up in mount(), which
    // turns the view's errors into an exception.
    _rootPreload = std::make_unique<QQmlComponent>(_view->engine(), QUrl(rootUrl()), QQmlComponent::Asynchronous);
}

void Boot::mountRoot() {
    // These names are the properties the root view receives, so a rename has to be made on both
    // sides. The objects are passed as bare pointers and stay owned by this object.
    mount(rootUrl(), {{u"appState"_s, QVariant::fromValue(_appState.get())},
                      {u"shell"_s, QVariant::fromValue(_shell.get())},
                      {u"bootState"_s, QVariant::fromValue(&_bootRoad->sequence())},
                      {u"loginServices"_s, QVariant::fromValue(_login.get())},
                      {u"home"_s, QVariant::fromValue(&_screens->home())},
                      {u"fonts"_s, QVariant::fromValue(_fonts.get())}});
    // The view has loaded the root by now, so the component kept for the preload is no longer
    // needed.
    _rootPreload.reset();
    _bootRoad->start();
    // The boot's own screens (sign-in, the region question, the set-up) need
    // the window before the attach shows it; a start at login with silent
    // launch stays in the tray, as the attach keeps it, and a window kept
    // hidden pauses its frames as one hidden later does.
    if (!(_autoStart && _container->config.appSettingProvider.value().silentLaunch)) _window->show();
    else _render->pause();
    // The shell's managers and the first tray wait for the first frame, which
    // they do not change (the splash covers the window then); so does the
    // boot's decision, as it must.
    _windowService->afterNextFrame([this] {
        // Sent before the shell starts, so it goes out even if that fails. In that case fail()
        // sends it again for the error screen, and a listener has to cope with hearing it twice.
        Q_EMIT firstFrame();
        // This runs from the window service, outside the try in run(), so a failure has to be
        // caught and turned into the error screen here.
        try {
            startShell();
        } catch (...) {
            fail(std::current_exception());
            // Without the return the boot road would go on to its decision behind the error
            // screen.
            return;
        }
        _bootRoad->afterFirstFrame();
    });
    Q_EMIT rootMounted();
}

void Boot::makeShell() {
    StateContainer &c = *_container;
    // The callbacks read their values when called instead of copying them now: the tun device name
    // follows later changes of the configuration, and the exiting flag is that of the moment. The
    // references mean the container, window service, request and messages must outlive the shell.
    DesktopShell::Deps deps{.container = c,
                            .windowService = *_windowService,
                            .request = *_request,
                            .messages = *_messages,
                            .window = _window.get(),
                            .platform = DesktopShell::makeLinux(
                                *_view->engine(), *_view, _links.get(),
                                [&c] { return c.config.patchClashConfigProvider.value().tun.device; },
                                [this] { return _global && _global->exiting; }),
                            .autoLaunch = nullptr,
                            .autoStart = _autoStart,
                            .downloadDir = AppPath::instance().downloadDirPath(),
                            .closeBeforeAttach = [] { QCoreApplication::quit(); }};
    _shell = std::make_unique<DesktopShell>(std::move(deps));
    // With this object as the connection's context, the link ends when it is destroyed. The
    // prompt's number is dropped; listeners get just the URL.
    connect(_shell->links(), &LinkPrompts::confirmationRequested, this,
            [this](int, const QString &url) { Q_EMIT linkConfirmation(url); });
}

// The desktop side the controller drives (the system-proxy parts come from
// the services).
ControllerShell Boot::controllerShell() const {
    // Dereferences the shell for its tray, so call it only after makeShell().
    ControllerShell controller;
    controller.window = _window.get();
    controller.render = _render.get();
    controller.tray = &_shell->tray();
    controller.overlay = &ExitingOverlay::instance();
    controller.database = &Database::instance();
    controller.saveConfig = [](Config config) { return Preferences::instance().saveConfig(std::move(config)); };
    controller.flushAnalytics = [] { return Analytics::instance().flushToDisk(); };
    return controller;
}

// The shell's managers on the controller, the first tray, the login entry and
// the links.
void Boot::startShell() {
    // The managers are attached first, so the tray update and the links that follow meet a shell
    // that already has its controller. Connectivity changes are passed on to the boot sequence
    // from here on.
    _shell->attach(_services->controller(), [this](const QList<ConnectivityKind> &kinds) {
        if (_bootRoad) _bootRoad->sequence().onConnectivityChanged(kinds);
    });
    _shell->system().updateTray();
    // Passes the saved auto-launch setting to the login entry, without waiting for the result.
    runDetached(_shell->autoLaunch().updateStatus(_container->config.appSettingProvider.value().autoLaunch));
    // Comes last, so that link handling begins with the managers attached and the tray up to date.
    _shell->initLink();
}

void Boot::mount(const QString &url, const QVariantMap &properties) {
    // Has to come before setSource(), which creates the root object; properties set afterwards
    // would miss that creation.
    _view->setInitialProperties(properties);
    _view->setSource(QUrl(url));
    // A resource URL is loaded within setSource(), so the status is final here. Anything but Ready
    // counts as failure, including a source still loading, as one fetched over the network would
    // be. The message reads "cannot mount <url>: first error; second error".
    if (_view->status() != QQuickView::Ready) {
        QStringList errors;
        for (const QQmlError &e : _view->errors()) errors.push_back(e.toString());
        throw std::runtime_error(QString(u"cannot mount "_s + url + u": "_s + errors.join(u"; "_s)).toStdString());
    }
}

// Ends a failed start in a fixed order: the shell is detached, the error and trace are captured,
// the failure is reported, then the error screen is mounted. Each report has its own try, so one
// that throws keeps neither the other nor the screen from happening. It can be called at any
// stage, from run() or from the first-frame callback, hence the test on _shell.
void Boot::fail(const std::exception_ptr &error) {
    // The error screen alone: no tray, hotkeys or window notices behind it.
    if (_shell) _shell->detach();
    const ExceptionText what = describeException(error);
    const QString stack = trace();
    try {
        Json props = Json::object();
        // The event carries the text only after sanitizing, with a limit of 1024; the trace is
        // left out of it and goes to the crash reporter below.
        props["error"] = Analytics::sanitizeCrashText(what.text, 1024).toStdString();
        props["error_type"] = what.type.toStdString();
        props["auto_start"] = _autoStart;
        Analytics::instance().track(u"app_init_failed"_s, props);
    } catch (...) {
        // The screen below is what matters now.
        logCaught(u"app_init_failed not queued"_s);
    }
    try {
        runDetached(quietly(CrashReporter::instance().recordInitFailure(what.type, what.text, stack)));
    } catch (...) {
        logCaught(u"start failure not recorded"_s);
    }
    log(u"start failed: "_s + what.type + u": "_s + what.text, LogLevel::error);

    // Kept in a member because the error screen is given a bare pointer to it and reads it for as
    // long as it is shown.
    _report = std::make_unique<InitErrorReport>(what.text, stack);
    // Closing the error screen ends the program.
    _windowService->setPreventClose(false);
    try {
        // Replaces a root view that may already be mounted. If the error screen itself cannot be
        // mounted, that is logged and the window is shown all the same.
        mount(u"qrc:/qt/qml/Pelko/App/InitErrorScreen.qml"_s, {{u"report"_s, QVariant::fromValue(_report.get())}});
    } catch (const std::exception &e) {
        log(QString::fromUtf8(e.what()), LogLevel::error);
    }
    // Shown regardless of the auto-start flag and the silent-launch setting, so a failed start at
    // login does not stay hidden.
    _windowService->show();
    _windowService->afterNextFrame([this] { Q_EMIT firstFrame(); });
    Q_EMIT failed();
}
