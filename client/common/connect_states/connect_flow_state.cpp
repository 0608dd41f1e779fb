/*
 * Keeps one process-wide function that supplies the current flow id; while none is set, the id
 * reads as empty.
 */
#include "common/connect_states/connect_flow_state.h"

namespace {

ConnectFlowIdSource &flowIdSource() {
    static ConnectFlowIdSource source;
    return source;
}

}  // namespace

void setConnectFlowIdSource(ConnectFlowIdSource source) { flowIdSource() = std::move(source); }

QString currentConnectFlowId() {
    const auto &source = flowIdSource();
    return source ? source() : QString();
}
