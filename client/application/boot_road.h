#pragma once

// The boot road of the running program: the root view's boot state, wired to the process's gateway client, engine, helper
// service, window, desktop shell and preferences.

#include "providers/cells/derived_cell.h"

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <memory>

class AppController;
class BootAccount;
class BootSequence;
class ConnectFlowServices;
class SchedulerServices;
class DesktopShell;
class GlobalState;
class Heartbeat;
class ProgramBootRecords;
class ProgramBootScreen;
class ProgramBootServices;
class QuickWindowService;
class SessionLimit;
class SharedPreferencesAnalyticsStateStore;
class StateContainer;
class Window;

class BootRoad {
public:
    struct Inputs {
        StateContainer *container = nullptr;
        GlobalState *global = nullptr;
        AppController *controller = nullptr;
        Window *window = nullptr;
        DesktopShell *shell = nullptr;
        QuickWindowService *windowService = nullptr;
        // The account the boot signs in and fetches through.
        BootAccount *account = nullptr;
        // Feeds the heartbeat its download probe, forced nodes and
        // observation scope; none: those stay empty.
        ConnectFlowServices *connectFlow = nullptr;
        // Feeds the heartbeat its receipts and scheduler context; none: empty.
        SchedulerServices *scheduler = nullptr;
        // Ends the program (a damaged store the user was asked about).
        std::function<void()> exitProgram{};
        // The start-up update check; none: no check.
        std::function<void()> checkUpdate{};
    };

    explicit BootRoad(Inputs inputs);
    ~BootRoad();
    BootRoad(const BootRoad &) = delete;
    BootRoad &operator=(const BootRoad &) = delete;

    [[nodiscard]] BootSequence &sequence() const { return *_sequence; }
    [[nodiscard]] Heartbeat &heartbeat() const { return *_heartbeat; }
    [[nodiscard]] SessionLimit &sessionLimit() const { return *_sessionLimit; }

    // The root view exists: hooks, listeners, the stale-proxy check; after the
    // first frame, the boot decision.
    void start();
    void afterFirstFrame();

private:
    void listenToStartAndTraffic();

    void releaseFreedHeapWhenSettled();

    StateContainer *_container = nullptr;
    AppController *_controller = nullptr;
    QuickWindowService *_windowService = nullptr;
    std::unique_ptr<SharedPreferencesAnalyticsStateStore> _heartbeatStore;
    std::unique_ptr<SessionLimit> _sessionLimit;
    std::unique_ptr<Heartbeat> _heartbeat;
    std::unique_ptr<ProgramBootScreen> _bootScreen;
    std::unique_ptr<ProgramBootRecords> _bootRecords;
    std::unique_ptr<ProgramBootServices> _bootServices;
    std::unique_ptr<BootSequence> _sequence;
    Watch<Derived<bool>> _isStart;
    QObject _listeners;
};
