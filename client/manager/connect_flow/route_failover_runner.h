#pragma once

// Route failover: when a logical node (a Selector group of route entries)
// fails, its selection moves to an untried sibling entry the smart selection
// picks, at most kMaxRouteHops times a session, and a fresh round checks it.
// Off while the smart switch is off or suspended, or a node is locked.

#include "common/connect_states/connect_flow_state.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class FlowNodes;
class FlowNodeSwitch;
class FlowReporter;
class FlowReports;
class FlowRounds;
class FlowSmart;
struct FlowSession;

class RouteFailoverRunner final {
public:
    struct Roles {
        const FlowNodes &nodes;
        FlowNodeSwitch &switcher;
        FlowSmart &smart;
        FlowReports &reports;
        FlowRounds &rounds;
    };

    RouteFailoverRunner(FlowSession &session, Roles roles, FlowReporter &reporter);

    // True when the node moved to a sibling entry and a new round took over.
    QCoro::Task<bool> tryFailover(int token, ConnectFailReason reason, std::optional<QString> node);

private:
    FlowSession &_session;
    Roles _roles;
    FlowReporter &_reporter;
};
