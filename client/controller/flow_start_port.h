#pragma once

// The start's view of the connect flow the user watches: a user's press
// begins its attempt, and the press stays captured until the start ends. Made
// over the flow before the controller, which takes it; the connect flow's
// services run the same flow.

#include "controller/connect_flow_port.h"
#include "manager/connect_flow/connect_flow_model.h"

class FlowStartPort final : public ConnectFlowPort {
public:
    explicit FlowStartPort(ConnectFlow &flow) : _flow(flow) {}

    [[nodiscard]] ConnectFlow &flow() const { return _flow; }

    [[nodiscard]] ConnectFlowPhase phase() const override { return _flow.state().phase; }
    void begin(bool enhanced, bool userInitiated) override {
        _flow.begin(ConnectRoundOptions{.enhanced = enhanced, .userInitiated = userInitiated});
    }
    [[nodiscard]] int currentToken() const override { return _flow.token(); }
    void setStep(int token, ConnectStepId step, ConnectStepStatus status) override {
        _flow.setStep(token, step, status);
    }
    void finish(int token) override { _flow.finish(token); }
    void markIdle() override { _flow.markIdle(); }
    [[nodiscard]] bool pendingClick() const override { return _flow.clickCaptured; }
    void setPendingClick(bool pending) override { _flow.clickCaptured = pending; }

private:
    ConnectFlow &_flow;
};
