#pragma once

// What the parts of the connect flow share over one session (from the first
// connected status to the stop): the flow the user watches, the forced-node
// state, the waits, and the repairs and switches the session has made. Plain
// state; each part changes only what its own work decides.

#include "common/connect_states/connect_flow_state.h"
#include "common/lifetime.h"
#include "manager/connect_flow/connection_check_pipeline.h"

#include <QPair>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

class ConnectFlow;
class NodeForceState;

struct FlowSession {
    FlowSession(ConnectFlow &flow, NodeForceState &force, ConnectCheckTiming timing);
    ~FlowSession();
    FlowSession(const FlowSession &) = delete;
    FlowSession &operator=(const FlowSession &) = delete;

    // A round's work is dropped once a newer round (or a stop) took over.
    [[nodiscard]] bool stale(int token) const;
    // The route hops and the pending switch start again (the user moved the
    // node, or the session ended).
    void resetSwitching();

    ConnectFlow &flow;
    NodeForceState &force;
    const ConnectCheckTiming timing;
    // False once the flow is gone. A coroutine of a part copies it before its
    // first wait and checks it after each, before it touches its part again.
    Lifetime lifetime;

    // The one engine restart a session makes by itself, and whether the next
    // round shows that it was one.
    bool coreRestarted = false;
    bool autoRepairedNext = false;
    // The smart switch the next checks round carries.
    std::optional<ConnectSwitchInfo> switchingNext;

    // Route entries tried this session, and the hops made.
    QSet<QString> routeTried;
    int routeHops = 0;

    // A forced node runs on the session's first check (once the node is known).
    bool forceOnFirstCheck = false;
    // A forced-node evaluation waits for the round under way to end.
    bool forceEvaluationDue = false;
    // The group and node a forced node's restore is moving back to, so the
    // selection change it causes is the flow's own.
    std::optional<QPair<QString, QString>> pendingForceRestore;
    // The node a switch is moving the main group to, for the same reason.
    std::optional<QString> pendingSwitchTarget;
};
