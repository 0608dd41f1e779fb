#pragma once

// One check round of the connect flow, step by step: the TUN adapter (and the
// helper service behind it) or the system proxy, the node in use, its delay
// test and a real data probe through it. A node that fails goes to the
// fallbacks in order (the next forced node, a sibling route entry, the smart
// switch); the TUN mode's one engine restart a session repairs a missing
// adapter or a route that does not take over. Every step lands on the round's
// token, so a round that a newer one overtook changes nothing.

#include "common/connect_states/connect_flow_state.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

class FlowEngine;
class FlowNodes;
class FlowReporter;
class FlowReports;
class FlowSmart;
class FlowSystem;
class ForcedNodeRunner;
class RouteFailoverRunner;
struct FlowSession;

class CheckPipeline final {
public:
    struct Roles {
        FlowEngine &engine;
        const FlowNodes &nodes;
        FlowSystem &system;
        FlowReports &reports;
        FlowSmart &smart;
    };
    // What a failing node falls back to, before the smart switch.
    struct Fallbacks {
        ForcedNodeRunner &forced;
        RouteFailoverRunner &route;
    };

    CheckPipeline(FlowSession &session, Roles roles, Fallbacks fallbacks, FlowReporter &reporter);

    // The round of the token, to its end (or until it is stale).
    QCoro::Task<> run(int token);

private:
    QCoro::Task<bool> checkAdapter(int token);
    QCoro::Task<> checkSystemProxy(int token);
    QCoro::Task<bool> waitProxyApplied(int token, int port, std::chrono::milliseconds limit);
    QCoro::Task<std::optional<QString>> resolveCurrentNode(int token);
    QCoro::Task<bool> checkNodeReach(int token, std::optional<QString> node);
    QCoro::Task<> checkDataFlow(int token, bool enhanced, std::optional<QString> node);
    // True when a fallback took the round over (or the round went stale).
    QCoro::Task<bool> fallbackChain(int token, std::optional<QString> node, ConnectFailReason reason);
    // The session's one automatic engine restart; false when it was spent.
    bool restartOnce(const QString &why);

    FlowSession &_session;
    Roles _roles;
    Fallbacks _fallbacks;
    FlowReporter &_reporter;
    bool _registryNoteLogged = false;
};
