#pragma once

// Moves a failing connection to another node of the main group: the smart
// selection engine chooses, the switch applies it inside the automatic group
// the main group selects or as the main group's own selection, announces it
// with an undo, reports it and restarts the checks. At most four switches a
// session; an undo suspends switching for the rest of the session.

#include "common/connect_states/connect_flow_state.h"
#include "common/lifetime.h"
#include "manager/connect_flow/flow_roles.h"

#include <QSet>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

class ConnectFlow;
class SmartSelectEngine;

class SmartSwitch {
public:
    static constexpr int kMaxSwitches = 4;

    using IsCurrent = std::function<bool()>;
    // What the switch reads and moves; each must outlive it.
    struct Roles {
        const FlowEngine &engine;
        const FlowNodes &nodes;
        FlowNodeSwitch &switcher;
        FlowScreen &screen;
        FlowReports &reports;
        FlowRounds &rounds;
    };

    // `flow`: a switch belongs to the check round it was made in.
    SmartSwitch(Roles roles, const ConnectFlow &flow, SmartSelectEngine &smartSelect);

    // True when a switch was made and the checks restarted.
    QCoro::Task<bool> maybeSwitch(bool dataFrozen);
    QCoro::Task<> undo(ConnectSwitchInfo info);
    void reset();

    [[nodiscard]] bool suspended() const { return _suspended; }
    [[nodiscard]] const QSet<QString> &triedNodes() const { return _tried; }
    [[nodiscard]] const std::optional<QString> &pendingTarget() const { return _pendingTarget; }

private:
    [[nodiscard]] IsCurrent currentFor(int token) const;
    [[nodiscard]] QString mainGroupName() const;
    // The main group's own selection; the flow's rounds know the target, so
    // the selection change it causes is taken for the flow's own.
    QCoro::Task<bool> changeUnified(QString group, QString node, IsCurrent isCurrent);

    Roles _roles;
    const ConnectFlow &_flow;
    SmartSelectEngine &_smartSelect;
    QSet<QString> _tried;
    int _switchCount = 0;
    std::optional<QString> _pendingTarget;
    bool _suspended = false;
    // Switches wait on the engine, whose link may outlive this switch.
    Lifetime _lifetime;
};
