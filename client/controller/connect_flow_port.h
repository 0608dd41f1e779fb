#pragma once

// What a start needs of the connect flow that the user watches: whether an
// attempt is shown, beginning one for a user's press, failing its engine
// step, and going back to idle. The connect flow implements it; without one
// (nothing shows attempts yet) presses are not captured.

#include "common/connect_states/connect_flow_state.h"

class ConnectFlowPort {
public:
    virtual ~ConnectFlowPort() = default;

    [[nodiscard]] virtual ConnectFlowPhase phase() const = 0;
    virtual void begin(bool enhanced, bool userInitiated) = 0;
    // The token of the attempt shown now.
    [[nodiscard]] virtual int currentToken() const = 0;
    virtual void setStep(int token, ConnectStepId step, ConnectStepStatus status) = 0;
    virtual void finish(int token) = 0;
    virtual void markIdle() = 0;

    // Set when a user's press began the attempt ahead of its start; the start
    // clears it when it ends.
    [[nodiscard]] virtual bool pendingClick() const { return _pendingClick; }
    virtual void setPendingClick(bool pending) { _pendingClick = pending; }

private:
    bool _pendingClick = false;
};
