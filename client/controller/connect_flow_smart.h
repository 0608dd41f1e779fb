#pragma once

// The connect flow's smart selection and switch in the running program: the
// process's smart selection engine measures and picks, the smart switch moves
// the main group, and the recheck budget keeps the current node's record
// fresh. The switch's new round goes to the manager, which begins it with
// the next checks.

#include "controller/connect_flow_host.h"
#include "manager/scheduler/smart_switch.h"

#include <memory>

class ConnectFlow;
class ConnectFlowManager;
class SmartSelectEngine;

class ProgramSmartSelect final : public ConnectFlowSmart {
public:
    ProgramSmartSelect(SmartSelectEngine &engine, AppConnectFlowHost &host, ConnectFlowManager &manager,
                       ConnectFlow &flow);
    ~ProgramSmartSelect() override;
    ProgramSmartSelect(const ProgramSmartSelect &) = delete;
    ProgramSmartSelect &operator=(const ProgramSmartSelect &) = delete;

    QCoro::Task<NodeProbeVerdict> probeNodeDetailed(QString node, std::function<bool()> stillCurrent) override;
    QCoro::Task<RoutePick> pickBest(QStringList candidates, QSet<QString> tried) override;
    [[nodiscard]] std::optional<bool> freshRecord(const QString &node) const override;
    QCoro::Task<bool> maybeSmartSwitch(ConnectFailReason reason) override;
    void recheckNode(QString node, QString source) override;
    void exploreOne(QStringList candidates) override;
    [[nodiscard]] bool switchingSuspended() const override { return _switch->suspended(); }
    void onSmartSwitchReset() override { _switch->reset(); }
    void onSmartSessionEnd() override;

    [[nodiscard]] SmartSwitch &smartSwitch() { return *_switch; }

private:
    [[nodiscard]] NodeTransport transportOf(const QString &node) const;
    QCoro::Task<bool> changeUnified(QString group, QString node, SmartSwitch::IsCurrent isCurrent);

    SmartSelectEngine &_engine;
    AppConnectFlowHost &_host;
    ConnectFlowManager &_manager;
    ConnectFlow &_flow;
    std::unique_ptr<SmartSwitch> _switch;
    std::shared_ptr<NodeRecheckBudget> _recheck = std::make_shared<NodeRecheckBudget>();
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};
