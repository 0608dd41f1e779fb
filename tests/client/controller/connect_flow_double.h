/*
 * Appends a line of text for each non-const call to a public list, in call order, while phase and
 * token change just enough for a caller to read back the state of an attempt.
 */
#pragma once

// A connect flow that records what the start did to it.

#include "controller/connect_flow_port.h"

#include <QStringList>

class RecordingConnectFlow final : public ConnectFlowPort {
public:
    [[nodiscard]] ConnectFlowPhase phase() const override { return _phase; }
    void begin(bool enhanced, bool userInitiated) override {
        calls.push_back(QStringLiteral("begin enhanced=%1 user=%2")
                            .arg(enhanced ? QStringLiteral("true") : QStringLiteral("false"),
                                 userInitiated ? QStringLiteral("true") : QStringLiteral("false")));
        _phase = ConnectFlowPhase::checking;
        // Tokens start at 0, so the first begin gives 1 and that attempt's steps record as "step 1
        // ...".
        ++_token;
    }
    [[nodiscard]] int currentToken() const override { return _token; }
    void setStep(int token, ConnectStepId step, ConnectStepStatus status) override {
        calls.push_back(QStringLiteral("step %1 %2 %3").arg(token).arg(pelko::enumName(step), pelko::enumName(status)));
    }
    void finish(int token) override {
        calls.push_back(QStringLiteral("finish %1").arg(token));
        // The phase changes whatever token is passed; a stale one shows only in the recorded line.
        _phase = ConnectFlowPhase::failed;
    }
    void markIdle() override {
        calls.push_back(QStringLiteral("idle"));
        _phase = ConnectFlowPhase::idle;
    }

    QStringList calls;

private:
    ConnectFlowPhase _phase = ConnectFlowPhase::idle;
    int _token = 0;
};
