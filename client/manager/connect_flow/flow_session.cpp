/*
 * Holds the session's shared state and tells a round's late work, by its token, that another round
 * has taken over.
 */
#include "manager/connect_flow/flow_session.h"

#include "manager/connect_flow/connect_flow_model.h"

FlowSession::FlowSession(ConnectFlow &flow_, NodeForceState &force_, ConnectCheckTiming timing_)
    : flow(flow_), force(force_), timing(timing_) {}

// Tokens copied by waiting coroutines read as ended from here on.
FlowSession::~FlowSession() { lifetime.end(); }

bool FlowSession::stale(int token) const { return flow.token() != token; }

void FlowSession::resetSwitching() {
    routeTried.clear();
    routeHops = 0;
    pendingSwitchTarget.reset();
}
