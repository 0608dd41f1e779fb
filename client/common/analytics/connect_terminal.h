#pragma once

#include "common/analytics/client_report_records.h"
#include "common/connect_states/connect_flow_state.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>

// How a round of connect checks ended, for the terminal client report.
enum class ConnectTerminal {
    success,    // connected, and data moves (or was not checked)
    failure,    // failed, or degraded by a definite fault
    undecided,  // checks still running, or no attempt
    unknown,    // degraded because data flow could not be measured either way
};

[[nodiscard]] bool connectTerminalIsSuccess(ConnectFlowPhase phase, const QList<ConnectStepState> &steps);
[[nodiscard]] bool connectTerminalIsUnknown(ConnectFlowPhase phase, const QList<ConnectStepState> &steps);
[[nodiscard]] ConnectTerminal connectTerminalOf(ConnectFlowPhase phase, const QList<ConnectStepState> &steps);

// Emits the terminal records of connect attempts: one "conn_done" per
// successful attempt and nothing for it after that, at most one
// "conn_failed" and one "conn_unknown" per round, and a cancelled
// "conn_unknown" for an attempt abandoned without any terminal.
class ConnectTerminalEmitter final {
public:
    using Emit = std::function<void(const QString &step, ReportOutcome outcome, int round, qint64 elapsedMs,
                                    ConnectFlowPhase phase)>;

    explicit ConnectTerminalEmitter(Emit emit);

    void onFinish(qint64 elapsedMs, ConnectFlowPhase phase, int round, ConnectTerminal terminal);
    void onAbandon(qint64 elapsedMs, int round);
    // A new attempt begins (or the flow went back to idle).
    void reset();

    [[nodiscard]] bool hasTerminal() const { return _done || !_emitted.isEmpty(); }

private:
    // True the first time this round reports this step.
    bool firstFor(int round, const QString &step);

    Emit _emit;
    bool _done = false;
    QSet<QString> _emitted;
};
