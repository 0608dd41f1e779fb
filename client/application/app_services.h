#pragma once

// The application controller of the running program and what it stands on:
// the engine link and the listener of its events, the helper service under the system's service manager
// (installed only from this build's verified programs, behind the system's
// elevation prompt), and the system-proxy manager. Made once the state
// container, the controller's parts and the desktop shell exist. Notices reach
// the user as the desktop shell's status messages; dialogs once a view
// registers its message host with the global state.

#include "controller/controller_shell.h"
#include "models/profile/profile_files.h"
#include "common/result.h"

#include <QCoroTask>
#include <QString>

#include <memory>

class AppController;
class FlowStartPort;
class SchedulerVerdicts;
struct ControllerShared;
class GlobalState;
class Request;
class RequestHost;
class StateContainer;
class SystemProxyChannel;
class System;
class Window;
class WindowService;

// A profile's file over plain HTTP with its headers, as the controller
// fetches and the engine then checks it.
[[nodiscard]] QCoro::Task<Result<FileResponse>> fetchProfileFile(Request &request, QString url);

class AppServices {
public:
    // The controller's parts made before it. `request`: the client's own HTTP
    // requests (its host is the one the controller sees them through).
    // `shell`: the desktop side the controller drives; the system-proxy parts
    // are filled in here.
    struct ControllerParts {
        ControllerShared &shared;
        SchedulerVerdicts &scheduler;
        const RequestHost &requestHost;
        Request &request;
        ControllerShell shell;
    };

    // `window`: the main window the back action hides; `windowService` draws
    // it (pages apply their updates one frame after). `systemProxy`: the
    // native side of the system proxy; with it, the system-proxy manager
    // keeps the proxy in line with the controller's state.
    AppServices(StateContainer &container, GlobalState &global, ControllerParts parts, Window *window,
                WindowService &windowService, SystemProxyChannel *systemProxy = nullptr);
    ~AppServices();
    AppServices(const AppServices &) = delete;
    AppServices &operator=(const AppServices &) = delete;

    [[nodiscard]] AppController &controller() const;
    // The process's connect flow as the controller's starts show it; the
    // connect flow's services run the same flow.
    [[nodiscard]] FlowStartPort &flowPort() const;
    [[nodiscard]] System &system() const;
    // The client's own HTTP requests, through the controller's proxy rule.
    [[nodiscard]] Request &request() const;

private:
    struct Parts;
    std::unique_ptr<Parts> _parts;
};
