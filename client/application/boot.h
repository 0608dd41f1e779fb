#pragma once

// The program's start, in the order it must run: auto-start flag, gateway
// log, log file, crash handlers, preferences guard, analytics, crash markers
// of earlier runs, the guard's report, the global state (migration, profiles,
// first-run defaults, state container, language, window), the controller's
// parts, the desktop shell, the controller, the HTTP proxy rule and the root
// view. Every step runs inside one guarded block: a step
// that fails records the failure and mounts the start-up error screen
// instead of the root view. The single-instance lock is taken before this
// (in main), so a second instance gets here never: the first listens for the
// links a second start forwards, from here on.

#include <QObject>
#include <QQmlComponent>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <QCoroTask>

#include <exception>
#include <memory>

class AppRequestHost;
class AppServices;
class AppStateQml;
class ConnectFlowServices;
struct ControllerShared;
class GatewayBootAccount;
class GatewayDiagnosticsProbes;
class SchedulerServices;
class BootRoad;
class DesktopShell;
class FontWarmUp;
class PanelAccountBackend;
class ProgramScreens;
class GatewayCheckinBackend;
class UpdateChecker;
class UpdateDialogs;
class GatewayRescueBackend;
class GlobalState;
class LocalLinkChannel;
class LoginServices;
class PanelLoginAccount;
class PanelRegisterAccount;
class SecureStorage;
class InitErrorReport;
class QQuickView;
class QuickExitOverlayHost;
class QuickRenderTarget;
class QuickWindowService;
class DesktopMessages;
class DesktopLanguages;
class Render;
class Request;
struct ControllerShell;
class StateContainer;
class SystemProxyChannel;
class Window;

class Boot final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Boot)

public:
    explicit Boot(QStringList arguments, QObject *parent = nullptr);
    ~Boot() override;

    // Runs the steps; completes on the event loop.
    void start();

    [[nodiscard]] bool autoStart() const { return _autoStart; }
    [[nodiscard]] QQuickView &view() const { return *_view; }
    [[nodiscard]] StateContainer *container() const { return _container.get(); }
    [[nodiscard]] DesktopShell *shell() const { return _shell.get(); }
    [[nodiscard]] Window &window() const { return *_window; }
    [[nodiscard]] Render &render() const { return *_render; }
    [[nodiscard]] SystemProxyChannel &systemProxyChannel() const { return *_systemProxy; }

Q_SIGNALS:
    void rootMounted();
    void failed();
    // After the first frame of what was mounted (for a hidden window, the turn
    // after mounting).
    void firstFrame();
    // A subscription link asks the user for confirmation.
    void linkConfirmation(const QString &url);

private:
    // The steps, in order; each names itself for the start-up error's trace.
    QCoro::Task<> run();
    void readArguments();
    void installLogging();
    QCoro::Task<> checkEarlierRuns();
    QCoro::Task<> makeGlobalState();
    void makeControllerParts();
    void makeShell();
    void makeController();
    [[nodiscard]] ControllerShell controllerShell() const;
    void makeScreens();
    void makeUpdates();
    void makeBootRoad();
    void makeLogin();
    void preloadRoot();
    void mountRoot();
    void startShell();
    void step(const QString &name);
    void fail(const std::exception_ptr &error);
    void mount(const QString &url, const QVariantMap &properties);
    [[nodiscard]] QString trace() const;

    QStringList _arguments;
    bool _autoStart = false;
    QStringList _steps;
    // Fills the font database on a worker from the start; the root view's
    // splash shows its text once it is done. It goes after the view.
    std::unique_ptr<FontWarmUp> _fonts;
    std::unique_ptr<QQuickView> _view;
    // The root view's QML, compiled on the engine's loader thread while the
    // state loads; gone once the view is mounted (or with the view).
    std::unique_ptr<QQmlComponent> _rootPreload;
    std::unique_ptr<QuickWindowService> _windowService;
    std::unique_ptr<QuickRenderTarget> _renderTarget;
    std::unique_ptr<Render> _render;
    std::unique_ptr<Window> _window;
    std::unique_ptr<QuickExitOverlayHost> _exitOverlayHost;
    std::unique_ptr<SystemProxyChannel> _systemProxy;
    // Notices and questions: the global state and the shell hand them on.
    std::unique_ptr<DesktopMessages> _messages;
    std::unique_ptr<DesktopLanguages> _languages;
    std::unique_ptr<GlobalState> _global;
    std::unique_ptr<StateContainer> _container;
    // Made before the controller, which takes them, and the desktop shell,
    // which sends through the request: they go after both.
    std::unique_ptr<ControllerShared> _shared;
    std::unique_ptr<SchedulerServices> _scheduler;
    std::unique_ptr<AppRequestHost> _requestHost;
    std::unique_ptr<Request> _request;
    std::unique_ptr<AppServices> _services;
    // Made over the controller, so it goes before it; it uses the scheduler's
    // smart selection.
    std::unique_ptr<ConnectFlowServices> _connectFlow;
    std::unique_ptr<AppStateQml> _appState;
    // The boot signs in and fetches through it, the home screen's refresh
    // asks it for the subscription's address: it goes after both.
    std::unique_ptr<GatewayBootAccount> _account;
    std::unique_ptr<PanelAccountBackend> _accountBackend;
    std::unique_ptr<GatewayCheckinBackend> _checkinBackend;
    // The update checker over its dialogs; the home screen shows them.
    std::unique_ptr<UpdateDialogs> _updateDialogs;
    std::unique_ptr<UpdateChecker> _updateChecker;
    std::unique_ptr<GatewayRescueBackend> _rescueBackend;
    std::unique_ptr<GatewayDiagnosticsProbes> _diagnosticsProbes;
    // Every screen's services, which the home page hands its pages.
    std::unique_ptr<ProgramScreens> _screens;
    std::unique_ptr<InitErrorReport> _report;
    std::unique_ptr<LocalLinkChannel> _links;
    std::unique_ptr<DesktopShell> _shell;
    std::unique_ptr<BootRoad> _bootRoad;
    // The sign-in screen's: the remembered password's store, its account and
    // the services.
    std::unique_ptr<SecureStorage> _loginSecrets;
    std::unique_ptr<PanelLoginAccount> _loginAccount;
    std::unique_ptr<PanelRegisterAccount> _registerAccount;
    std::unique_ptr<LoginServices> _login;
};
