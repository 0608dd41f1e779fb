#pragma once

// The connect flow's smart selection and switch in the running program: the
// process's smart selection engine measures and picks, the smart switch moves
// the main group, and the recheck budget keeps the current node's record
// fresh. The switch's new round goes back to the flow's rounds, which begin
// it with the next checks.

#include "manager/connect_flow/flow_roles.h"
#include "common/lifetime.h"
#include "manager/connect_flow/smart_switch.h"
#include "manager/scheduler/node_recheck_budget.h"

#include <memory>

class ConnectFlow;
class SchedulerIdentityState;
class SmartSelectEngine;

class ProgramSmartSelect final : public FlowSmart {
public:
    using Roles = SmartSwitch::Roles;

    // `identity`: the record of the applied configuration a recheck stays
    // current with.
    ProgramSmartSelect(SmartSelectEngine &engine, const SchedulerIdentityState &identity, Roles roles,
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

    // The dashboard's undo button takes a switch back from now until this
    // is destroyed (then it only hides the notice again). Called once the
    // flow's manager has set its own default.
    void takeUndoButton();

    [[nodiscard]] SmartSwitch &smartSwitch() { return *_switch; }

private:
    [[nodiscard]] NodeTransport transportOf(const QString &node) const;

    SmartSelectEngine &_engine;
    const SchedulerIdentityState &_identity;
    Roles _roles;
    ConnectFlow &_flow;
    std::unique_ptr<SmartSwitch> _switch;
    std::shared_ptr<NodeRecheckBudget> _recheck = std::make_shared<NodeRecheckBudget>();
    Lifetime _lifetime;
};
