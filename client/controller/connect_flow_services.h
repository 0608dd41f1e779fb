#pragma once

// The connect flow of the running program: its host over the controller, the
// forced-node state, the manager, and the listeners that feed the manager the
// engine status, the started flag, the selection, the mode and the TUN
// switch. Lives as long as the controller it was made over.

#include "controller/connect_flow_host.h"
#include "controller/connect_flow_port.h"
#include "manager/connect_flow/connect_flow_manager.h"
#include "manager/forced_node/forced_node_state.h"
#include "manager/heartbeat/heartbeat.h"

#include <QObject>

#include <memory>

class ProgramSmartSelect;
class SmartSelectEngine;

struct ConnectFlowOptions {
    // Where the forced-node state is kept; none: the preferences file.
    std::shared_ptr<NodeForceStore> forceStore{};
    // The flow the dashboard shows; none: the process-wide one.
    ConnectFlow *flow = nullptr;
    ConnectCheckTiming timing{};
    // The smart selection the flow picks and switches with; none: nothing is
    // picked or switched.
    SmartSelectEngine *smartSelect = nullptr;
};

class ConnectFlowServices final {
public:
    ConnectFlowServices(ConnectFlowHostDeps host, ConnectFlowOptions options = {});
    // Takes the controller's start port back.
    ~ConnectFlowServices();
    ConnectFlowServices(const ConnectFlowServices &) = delete;
    ConnectFlowServices &operator=(const ConnectFlowServices &) = delete;

    [[nodiscard]] AppConnectFlowHost &host() { return _host; }
    [[nodiscard]] ConnectFlowManager &manager() { return *_manager; }
    [[nodiscard]] NodeForceState &force() { return _force; }
    [[nodiscard]] ConnectFlow &flow() { return _flow; }

    // Gives the heartbeat the flow's parts: its real download probe (through
    // the system's route), the forced-node directive of each reply, and the
    // network observation's scope.
    void bindHeartbeat(Heartbeat::Deps &deps);

private:
    // The start's view of the flow: a user's press begins its attempt, and
    // the press stays captured until the start ends.
    class StartPort final : public ConnectFlowPort {
    public:
        explicit StartPort(ConnectFlow &flow) : _flow(flow) {}
        [[nodiscard]] ConnectFlowPhase phase() const override { return _flow.state().phase; }
        void begin(bool enhanced, bool userInitiated) override {
            _flow.begin(ConnectRoundOptions{.enhanced = enhanced, .userInitiated = userInitiated});
        }
        [[nodiscard]] int currentToken() const override { return _flow.token(); }
        void setStep(int token, ConnectStepId step, ConnectStepStatus status) override {
            _flow.setStep(token, step, status);
        }
        void finish(int token) override { _flow.finish(token); }
        void markIdle() override { _flow.markIdle(); }
        [[nodiscard]] bool pendingClick() const override { return _flow.clickCaptured; }
        void setPendingClick(bool pending) override { _flow.clickCaptured = pending; }

    private:
        ConnectFlow &_flow;
    };

    void listen();

    QObject _context;
    AppConnectFlowHost _host;
    ConnectFlow &_flow;
    NodeForceState _force;
    std::unique_ptr<ConnectFlowManager> _manager;
    std::unique_ptr<ProgramSmartSelect> _smart;
    StartPort _startPort{_flow};
    AppController *_controller = nullptr;
    Watch<Derived<bool>> _isStart;
    Watch<Derived<QMap<QString, QString>>> _selectedMap;
};

// The connect flow over the program's controller, analytics, client reports,
// registry and system-proxy channel. Call once, after the controller exists.
[[nodiscard]] std::unique_ptr<ConnectFlowServices> createConnectFlow(AppController &controller,
                                                                     SmartSelectEngine *smartSelect = nullptr);
