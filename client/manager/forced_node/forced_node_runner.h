#pragma once

// Forced nodes: a directive of the heartbeat names nodes the session must
// use. The runner probes the directive's nodes in order, moves the selection
// to the first that passes (remembering what to restore), carries on to the
// next when a forced node fails its round, falls back to the user's node when
// none is left, and restores or carries the selection when the directive ends.

#include "common/connect_states/connect_flow_state.h"
#include "manager/forced_node/forced_node_directive.h"
#include "manager/forced_node/forced_node_execution.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class FlowEngine;
class FlowNodes;
class FlowNodeSwitch;
class FlowReports;
class FlowRounds;
class FlowSmart;
struct FlowSession;

class ForcedNodeRunner final {
public:
    struct Roles {
        const FlowEngine &engine;
        const FlowNodes &nodes;
        FlowNodeSwitch &switcher;
        FlowSmart &smart;
        FlowReports &reports;
        FlowRounds &rounds;
    };

    // Listens to the session's forced-node state until destroyed.
    ForcedNodeRunner(FlowSession &session, Roles roles);
    ~ForcedNodeRunner();
    ForcedNodeRunner(const ForcedNodeRunner &) = delete;
    ForcedNodeRunner &operator=(const ForcedNodeRunner &) = delete;

    // Runs the active directive: true when the selection moved and a new
    // round took over. `after`: the forced node that just failed (the run
    // goes on with the nodes after it); `round`: the token of the round
    // that asked (none: the run is not tied to one).
    QCoro::Task<bool> run(NodeForceSwitchCause cause, std::optional<QString> after = std::nullopt,
                          std::optional<ConnectFailReason> failReason = std::nullopt,
                          std::optional<int> round = std::nullopt);
    // A round found `node` failing: when it is the forced node, the run goes
    // on with the next one, else back to the user's node. True when a new
    // round took over.
    QCoro::Task<bool> continueAfterFailure(int token, std::optional<QString> node, ConnectFailReason reason);
    // A directive arrived (or a round that deferred it ended): runs it now
    // when it should.
    QCoro::Task<> evaluateOnIngest();

private:
    [[nodiscard]] bool coreReady() const;
    [[nodiscard]] std::optional<NodeForceProfile> profile() const;
    void onTransition(const NodeForceTransition &transition);
    QCoro::Task<bool> waitReady(std::optional<int> round);
    QCoro::Task<bool> switchTo(NodeForceDirective directive, QString node, NodeForceProfile profile,
                               NodeForceSwitchCause cause, std::optional<int> round);
    QCoro::Task<bool> backToLocal(int token, QString failed);
    QCoro::Task<bool> restoreSelection(NodeForceRestore restore, NodeForceSwitchCause cause);
    QCoro::Task<> release(NodeForceTransition transition, NodeForceDirective ended);
    void report(const NodeForceDirective &directive, NodeForceResult result, const QString &node,
                const QString &err = {});
    void reportOnce(const NodeForceDirective &directive, NodeForceResult result, const QString &node);
    void log(const QString &step, const std::vector<NodeForceField> &fields) const;

    FlowSession &_session;
    Roles _roles;
    bool _running = false;
};
