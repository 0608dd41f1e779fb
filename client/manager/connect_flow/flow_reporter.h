#pragma once

// How the connect flow's attempts are reported: the client-report steps of
// each attempt (begin, every step that ends, the terminal step, a node
// switch), each failure with the layer and code its check found, and the
// analytics result of each round. Owns the attempt's flow id, which the
// process's other reports read too.

#include "common/analytics/connect_terminal.h"
#include "common/antiblock/gw_error.h"
#include "common/connect_states/connect_flow_state.h"

#include <QHash>
#include <QMetaObject>
#include <QString>

#include <optional>

class ConnectFlow;
class FlowNodes;
class FlowReports;

class FlowReporter final {
public:
    FlowReporter(ConnectFlow &flow, const FlowNodes &nodes, FlowReports &reports);
    ~FlowReporter();
    FlowReporter(const FlowReporter &) = delete;
    FlowReporter &operator=(const FlowReporter &) = delete;

    // The flow's notices.
    void onFlowBegin();
    void onStep(ConnectStepId id, ConnectStepStatus status, qint64 elapsedMs, std::optional<ConnectFailReason> reason);
    void onFlowFinish(ConnectFlowPhase phase, qint64 attemptMs);
    void onFlowIdle(qint64 attemptMs, int rounds);
    // The session ended: its last round's result is no longer the one sent.
    void onSessionEnd() { _lastReportedToken.reset(); }

    // What a check found out about a step it is about to end, for that
    // step's report.
    void noteAttribution(ConnectStepId id, GwLayer layer, QString errCode, std::optional<QString> node);
    // One "node_switch" step: a route entry (`entry`) or a node of the main group.
    void recordNodeSwitch(bool entry, const QString &from, int hop, ConnectFailReason reason, const QString &to,
                          bool verified);

    [[nodiscard]] const std::optional<QString> &flowId() const { return _flowId; }

private:
    struct StepAttribution {
        GwLayer layer = GwLayer::none;
        QString errCode;
        std::optional<QString> node;
    };

    QString ensureFlowId();
    void recordTerminal(const QString &step, ReportOutcome outcome, int round, qint64 elapsedMs,
                        ConnectFlowPhase phase);
    void onFlowStateChanged();

    ConnectFlow &_flow;
    const FlowNodes &_nodes;
    FlowReports &_reports;
    std::optional<QString> _flowId;
    ConnectTerminalEmitter _terminals;
    QHash<int, StepAttribution> _attributions;
    std::optional<int> _lastReportedToken;
    QMetaObject::Connection _stateConnection;
};
