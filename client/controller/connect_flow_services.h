#pragma once

// The connect flow of the running program: the flow's roles over the
// controller, the smart selection, the forced-node state, the manager, and
// the listeners that feed the manager the engine status, the started flag,
// the selection, the mode, the TUN switch and the server's exclusions. Lives
// as long as the controller it was made over.

#include "common/lifetime.h"
#include "controller/app_flow_engine.h"
#include "controller/app_flow_nodes.h"
#include "controller/app_flow_reports.h"
#include "controller/app_flow_screen.h"
#include "controller/app_flow_system.h"
#include "controller/flow_start_port.h"
#include "manager/connect_flow/connect_flow_manager.h"
#include "manager/forced_node/forced_node_state.h"
#include "manager/heartbeat/heartbeat.h"

#include <QObject>

#include <memory>

class Analytics;
class AppController;
class ClientReportOutbox;
class ProgramSmartSelect;
class SmartSelectEngine;

struct ConnectFlowDeps {
    Analytics *analytics = nullptr;         // none: no analytics events
    ClientReportOutbox *reports = nullptr;  // none: reports are dropped
    AppFlowSystemDeps system{};
    // The smart selection the flow consults; none: the program's over
    // ConnectFlowOptions::smartSelect, or no smart selection at all.
    FlowSmart *smart = nullptr;
};

struct ConnectFlowOptions {
    // Where the forced-node state is kept; none: the preferences file.
    std::shared_ptr<NodeForceStore> forceStore{};
    ConnectCheckTiming timing{};
    // The smart selection the flow picks and switches with; none: nothing is
    // picked or switched.
    SmartSelectEngine *smartSelect = nullptr;
};

class ConnectFlowServices final : private FlowRounds {
public:
    // `startPort`: the port the controller was made with; its flow is the one
    // the dashboard shows and these services run.
    ConnectFlowServices(AppController &controller, FlowStartPort &startPort, ConnectFlowDeps deps,
                        ConnectFlowOptions options = {});
    ~ConnectFlowServices() override;
    ConnectFlowServices(const ConnectFlowServices &) = delete;
    ConnectFlowServices &operator=(const ConnectFlowServices &) = delete;

    [[nodiscard]] AppFlowEngine &engine() { return _engine; }
    [[nodiscard]] AppFlowScreen &screen() { return _screen; }
    [[nodiscard]] ConnectFlowManager &manager() { return *_manager; }
    [[nodiscard]] NodeForceState &force() { return _force; }
    [[nodiscard]] ConnectFlow &flow() { return _flow; }

    // Gives the heartbeat the flow's parts: its real download probe (through
    // the system's route), the forced-node directive of each reply, and the
    // network observation's scope.
    void bindHeartbeat(Heartbeat::Deps &deps);

private:
    // No smart selection: probes are inconclusive, nothing is picked or switched.
    class NoSmartSelect final : public FlowSmart {
    public:
        QCoro::Task<NodeProbeVerdict> probeNodeDetailed(QString node, std::function<bool()> stillCurrent) override;
        QCoro::Task<RoutePick> pickBest(QStringList candidates, QSet<QString> tried) override;
        [[nodiscard]] std::optional<bool> freshRecord(const QString &) const override { return std::nullopt; }
        QCoro::Task<bool> maybeSmartSwitch(ConnectFailReason reason) override;
        void recheckNode(QString, QString) override {}
        void exploreOne(QStringList) override {}
        [[nodiscard]] bool switchingSuspended() const override { return false; }
        void onSmartSwitchReset() override {}
        void onSmartSessionEnd() override {}
    };

    // FlowRounds for the program's smart selection, which is made before the
    // manager it hands its rounds to: each call goes on to the manager.
    void restartRound() override { _manager->restartRound(); }
    void beginSwitchRound(ConnectSwitchInfo info) override { _manager->beginSwitchRound(std::move(info)); }
    void scheduleChecks() override { _manager->scheduleChecks(); }
    void noteSwitchTarget(std::optional<QString> node) override { _manager->noteSwitchTarget(std::move(node)); }
    void recordNodeSwitch(bool entry, const QString &from, int hop, ConnectFailReason reason, const QString &to,
                          bool verified) override {
        _manager->recordNodeSwitch(entry, from, hop, reason, to, verified);
    }

    [[nodiscard]] std::unique_ptr<FlowSmart> makeSmart(SmartSelectEngine *engine);
    void listen();

    QObject _context;
    AppController &_controller;
    AppFlowEngine _engine;
    AppFlowNodes _nodes;
    AppFlowNodeSwitch _switcher;
    AppFlowSystem _system;
    AppFlowScreen _screen;
    AppFlowReports _reports;
    ConnectFlow &_flow;
    NodeForceState _force;
    // The program's smart selection, when made (before _ownSmart, which
    // owns it: makeSmart sets it while _ownSmart is made).
    ProgramSmartSelect *_program = nullptr;
    // Owned unless the deps brought one.
    std::unique_ptr<FlowSmart> _ownSmart;
    FlowSmart &_smart;
    std::unique_ptr<ConnectFlowManager> _manager;
    Watch<Derived<bool>> _isStart;
    Watch<Derived<QMap<QString, QString>>> _selectedMap;
    // The exclusions' counter keeps its listeners: they end with these services.
    Lifetime _lifetime;
};

// The connect flow over the program's controller, analytics, client reports,
// registry and system-proxy channel. Call once, after the controller exists.
[[nodiscard]] std::unique_ptr<ConnectFlowServices>
createConnectFlow(AppController &controller, FlowStartPort &startPort, SmartSelectEngine *smartSelect = nullptr);
