/*
 * Turns the flow's notices into report steps and its state changes into one analytics result per
 * round. The first onFlowBegin gives the attempt an id, every step recorded until onFlowIdle
 * carries it, and a restarted round keeps it. A check hands in its finding with noteAttribution
 * before the step ends, and onStep uses it up. Terminal steps take a longer way: the emitter
 * decides on them and calls back into recordTerminal. The analytics result comes from stateChanged
 * instead and is held to one by the round's token.
 */
#include "manager/connect_flow/flow_reporter.h"

#include "common/analytics/connect_funnel.h"
#include "common/analytics/connect_outcome.h"
#include "manager/connect_flow/flow_node_reads.h"
#include "manager/connect_flow/flow_roles.h"
#include "manager/connect_flow/connect_flow_model.h"
#include "manager/connect_flow/flow_outcomes.h"

using namespace Qt::StringLiterals;

FlowReporter::FlowReporter(ConnectFlow &flow, const FlowNodes &nodes, FlowReports &reports)
    : _flow(flow), _nodes(nodes), _reports(reports),
      _terminals([this](const QString &step, ReportOutcome outcome, int round, qint64 elapsedMs,
                        ConnectFlowPhase phase) { recordTerminal(step, outcome, round, elapsedMs, phase); }) {
    // Between attempts the source answers with an empty string, not with the last id.
    setConnectFlowIdSource([this] { return _flowId.value_or(QString()); });
    _stateConnection = QObject::connect(&_flow, &ConnectFlow::stateChanged, [this] { onFlowStateChanged(); });
}

FlowReporter::~FlowReporter() {
    // The connection has no receiver object that would end it, and both callbacks hold this, so
    // each is taken back by hand.
    QObject::disconnect(_stateConnection);
    setConnectFlowIdSource({});
}

void FlowReporter::onFlowBegin() {
    // An attribution left by a round that was taken over (a switch, a
    // restart) would name that round's node in this round's reports.
    _attributions.clear();
    // A round restarted within the attempt stops here: it keeps the id and sends no second
    // conn_start.
    if (_flowId) return;
    _flowId = _reports.newFlowId();
    _terminals.reset();
    ReportStep step;
    step.flow = u"connect"_s;
    step.flowId = *_flowId;
    step.step = u"conn_start"_s;
    step.outcome = ReportOutcome::ok;
    step.sampling = ReportSampling::alwaysFull;
    step.detail = Json{{"ui", _flow.userInitiated()}, {"collection", "full"}, {"timing", "click_v1"}};
    _reports.recordReport(std::move(step));
}

void FlowReporter::onStep(ConnectStepId id, ConnectStepStatus status, qint64 elapsedMs,
                          std::optional<ConnectFailReason> reason) {
    if (id == ConnectStepId::dataFlow && status == ConnectStepStatus::ok) _reports.trackTrafficDay();
    ReportOutcome outcome = ReportOutcome::fail;
    if (status == ConnectStepStatus::ok) outcome = ReportOutcome::ok;
    else if (reason == ConnectFailReason::dataInconclusive) outcome = ReportOutcome::skip;
    const int key = pelko::enumIndex(id);
    std::optional<StepAttribution> attribution;
    // Taken out on use, whatever the outcome, so a finding describes one ending of the step and
    // never the next.
    if (const auto it = _attributions.constFind(key); it != _attributions.cend()) {
        attribution = *it;
        _attributions.erase(it);
    }
    ReportStep step;
    step.flow = u"connect"_s;
    step.flowId = ensureFlowId();
    step.step = connectReportStepKey(id);
    step.outcome = outcome;
    // A skip may still carry the check's error code below, but a layer is blamed for a real
    // failure only.
    step.layer = outcome == ReportOutcome::fail && attribution ? attribution->layer : GwLayer::none;
    if (outcome != ReportOutcome::ok)
        step.errCode =
            attribution && !attribution->errCode.isEmpty() ? attribution->errCode : connectStepErrCode(reason);
    // The node the check named comes before the current one, since the selection may have moved by
    // now. For dataFlow the node goes into the detail as selected_node instead.
    if (id != ConnectStepId::dataFlow) {
        if (attribution && attribution->node) step.node = attribution->node;
        else if (connectStepCarriesNode(id)) step.node = currentFlowNode(_nodes);
    }
    if (id == ConnectStepId::dataFlow)
        step.detail =
            sessionMeasurementDetail(attribution && attribution->node ? attribution->node : currentFlowNode(_nodes));
    step.elapsedMs = elapsedMs;
    _reports.recordReport(std::move(step));
}

void FlowReporter::onFlowFinish(ConnectFlowPhase phase, qint64 attemptMs) {
    _terminals.onFinish(attemptMs, phase, _flow.round(), connectTerminalOf(phase, _flow.state().steps));
}

void FlowReporter::onFlowIdle(qint64 attemptMs, int rounds) {
    // Before the id is dropped: a terminal step recorded after the reset would get a new id from
    // ensureFlowId and part from its attempt.
    if (_flowId) _terminals.onAbandon(attemptMs, rounds);
    _flowId.reset();
    _terminals.reset();
    _attributions.clear();
}

void FlowReporter::noteAttribution(ConnectStepId id, GwLayer layer, QString errCode, std::optional<QString> node) {
    // A second finding for the same step replaces the first.
    _attributions.insert(pelko::enumIndex(id), StepAttribution{layer, std::move(errCode), std::move(node)});
}

void FlowReporter::recordNodeSwitch(bool entry, const QString &from, int hop, ConnectFailReason reason,
                                    const QString &to, bool verified) {
    ReportStep step;
    step.flow = u"connect"_s;
    step.flowId = ensureFlowId();
    step.step = u"node_switch"_s;
    step.outcome = ReportOutcome::ok;
    step.detail = Json{{"from", from},
                       {"reason", reason == ConnectFailReason::dataFrozen ? "frozen" : "unreachable"},
                       {"hop", hop},
                       {"verified", verified},
                       {"entry", entry}};
    step.node = to;
    _reports.recordReport(std::move(step));
}

QString FlowReporter::ensureFlowId() {
    // Covers a step that arrives while no attempt has an id, so that none is recorded without one.
    if (!_flowId) _flowId = _reports.newFlowId();
    return *_flowId;
}

void FlowReporter::recordTerminal(const QString &stepKey, ReportOutcome outcome, int round, qint64 elapsedMs,
                                  ConnectFlowPhase phase) {
    ReportStep step;
    step.flow = u"connect"_s;
    step.flowId = ensureFlowId();
    step.step = stepKey;
    step.outcome = outcome;
    step.sampling = ReportSampling::alwaysFull;
    step.elapsedMs = elapsedMs;
    step.detail = sessionMeasurementDetail(currentFlowNode(_nodes),
                                           Json{{"phase", pelko::enumName(phase).toStdString()}, {"round", round}});
    _reports.recordReport(std::move(step));
}

void FlowReporter::onFlowStateChanged() {
    const ConnectFlowState &state = _flow.state();
    const auto result = analyticsConnectResult(state);
    // The state can change several times after a round has its result. With token 7 sent, further
    // changes under 7 stop here, and the next token reports again.
    if (!result || _lastReportedToken == _flow.token()) return;
    _lastReportedToken = _flow.token();
    Json props = Json::object();
    props["ok"] = result->outcome == AnalyticsConnectOutcome::success;
    // An unknown outcome has ok false as well; unk tells it from a failure.
    if (result->outcome == AnalyticsConnectOutcome::unknown) props["unk"] = 1;
    props["phase"] = pelko::enumName(result->phase).toStdString();
    // Read directly, not through ensureFlowId: a result must not open an attempt.
    if (_flowId) props["flow"] = _flowId->toStdString();
    props["round"] = _flow.round();
    if (result->blamedStep) props["step"] = pelko::enumName(*result->blamedStep).toStdString();
    if (result->failure) props["reason"] = analyticsConnectFailureReason(*result->failure).toStdString();
    props["enh"] = state.enhanced;
    props["auto"] = state.autoRepaired;
    props["sw"] = state.switching.has_value();
    if (const auto node = currentFlowNode(_nodes)) props["node"] = node->toStdString();
    Json event = Json::object();
    event["e"] = "conn_result";
    // The telemetry event has the same properties at its top level. They are copied here because
    // props itself is moved into the analytics call below.
    for (auto it = props.begin(); it != props.end(); ++it) event[it.key()] = it.value();
    _reports.queueTelemetryEvent(std::move(event));
    _reports.trackAnalytics(u"conn_result"_s, std::move(props));
}
