#pragma once

// The one command surface of the client: every screen, manager and timer that
// changes application state or talks to the engine goes through it. Its
// operations are grouped by concern into extension groups, namespaces of free
// functions taking the controller (controller/*_controller_ext.h); this object
// holds what they share: the state container, the global state, the engine,
// the operating-system helpers, and the parts the wiring made before it (the
// state shared with the parts around it, the connect flow a press shows in,
// the scheduler's verdicts, the desktop side).

#include "common/lifetime.h"
#include "controller/controller_shell.h"
#include "controller/shell_controller.h"
#include "manager/start/start_gate.h"
#include "models/core/params.h"
#include "models/profile/profile_files.h"
#include "providers/cells/derived_cell.h"

#include <QCoroTask>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class ConnectFlowPort;
class CoreController;
struct ControllerShared;
class SchedulerVerdicts;
class Debouncer;
class ExitWatchdog;
class GlobalState;
class StateContainer;
class System;
class RequestHost;

class AppController final : public ShellController {
public:
    // What the controller can do without: each has a stated fallback.
    struct Options {
        Debouncer *debouncer = nullptr;  // none: the process-wide one
        // Downloads a subscription whose file went missing, checked by the engine.
        ProfileFileIo profileFiles;
        // The engine rules that keep the gateway's traffic off the proxy.
        std::function<QStringList()> gatewayDirectRules;
        // The client's own starts of the proxy (boot, network, a pending
        // auto-connect intent); none: SafeStartControllerExt::safeStart.
        std::function<QCoro::Task<>(StartTrigger trigger)> safeStart;
        // Runs fn after the next frame has been drawn; none: on the next turn.
        std::function<void(std::function<void()> fn)> afterNextFrame;
        // How long a set-up waits for the profile's set-up state.
        std::chrono::milliseconds setupStateLimit{10'000};
    };

    // What the wiring makes before the controller and hands it.
    struct Parts {
        ControllerShared &shared;
        // The connect flow a user's press shows in.
        ConnectFlowPort &connectFlow;
        SchedulerVerdicts &scheduler;
        // The client's own HTTP requests as this controller sees them: proxy
        // rule (attached, started, mixed port) and User-Agent.
        const RequestHost &requests;
        // The desktop side it drives; it also quiets the per-second figures
        // while the shell's render is paused.
        ControllerShell shell;
    };

    AppController(StateContainer &container, GlobalState &global, CoreController &core, System &system, Parts parts,
                  Options options);
    ~AppController() override;
    AppController(const AppController &) = delete;
    AppController &operator=(const AppController &) = delete;

    [[nodiscard]] StateContainer &ref() const { return _container; }
    [[nodiscard]] GlobalState &global() const { return _global; }
    [[nodiscard]] CoreController &core() const { return _core; }
    [[nodiscard]] System &system() const { return _system; }
    [[nodiscard]] Debouncer &debouncer() const;
    [[nodiscard]] const Options &options() const { return _options; }
    [[nodiscard]] ControllerShared &shared() const { return _shared; }
    [[nodiscard]] ConnectFlowPort &connectFlow() const { return _connectFlow; }

    [[nodiscard]] const ControllerShell &shell() const { return _shell; }
    // Once per process: the exit's watchdog, on its own thread.
    void armExitWatchdog(std::chrono::milliseconds limit);

    // What the desktop shell asks (tray, hotkeys, window, header, links).
    void updateStart() override;
    void updateMode() override;
    void changeMode(Mode mode) override;
    void changeProxyUnifiedDebounce(const QString &groupName, const QString &proxyName) override;
    void updateGroupsDebounce() override;
    void tryCheckIp() override;
    void toPage(PageLabel label) override;
    void handleBackOrExit() override;
    void handleExit(bool quiet) override;
    void addProfileFormURL(const QString &url) override;
    void renderResume() override;
    void renderPause() override;
    void renderActive() override;
    void trackDailyActive() override;

    // True once the attach sequence has run; never false again.
    [[nodiscard]] bool isAttach() const;
    // From now on the application's own log lines reach the log page.
    void markAttached();
    // The root view's context the attach bound (none before); the attach
    // refuses another one, and binding the same one again runs it once more.
    [[nodiscard]] const void *rootContext() const { return _rootContext; }
    void bindRootContext(const void *context) { _rootContext = context; }

    // A test, taken now, of whether a proxy-selection step is still current:
    // no engine configuration replaced since (or running now), the profile
    // current now still current, and `isCurrent` (when given) true.
    [[nodiscard]] std::function<bool()> captureSelectionContext(std::function<bool()> isCurrent = {}) const;

    [[nodiscard]] bool isHardExcluded(const QString &node) const;
    void refreshSchedulerRuntime() const;

    // Reads of cells the controller keeps alive for its own life.
    [[nodiscard]] std::optional<Profile> currentProfile() const;
    [[nodiscard]] QMap<QString, QString> selectedMap() const;
    [[nodiscard]] bool isStart() const;
    [[nodiscard]] UpdateParams updateParams() const;

    // fn runs only while this controller exists (for timers and debounces).
    [[nodiscard]] std::function<void()> guarded(std::function<void()> fn) const;
    [[nodiscard]] Lifetime::Token lifetime() const { return _lifetime.token(); }

    // The client's own HTTP requests as this controller sees them.
    [[nodiscard]] const RequestHost &requestHost() const { return _requests; }

private:
    StateContainer &_container;
    GlobalState &_global;
    CoreController &_core;
    System &_system;
    ControllerShared &_shared;
    ConnectFlowPort &_connectFlow;
    SchedulerVerdicts &_scheduler;
    const RequestHost &_requests;
    Options _options;
    ControllerShell _shell;
    // The context of the watch on the shell's render: it ends with it.
    std::unique_ptr<QObject> _renderWatch;
    std::unique_ptr<ExitWatchdog> _exitWatchdog;
    const void *_rootContext = nullptr;
    Watch<Derived<std::optional<Profile>>> _currentProfile;
    Watch<Derived<QMap<QString, QString>>> _selectedMap;
    Watch<Derived<bool>> _isStart;
    Watch<Derived<UpdateParams>> _updateParams;
    Lifetime _lifetime;
};
