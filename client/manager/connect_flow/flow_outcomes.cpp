#include "manager/connect_flow/flow_outcomes.h"

#include "common/analytics/connect_funnel.h"
#include "common/analytics/connect_outcome.h"
#include "common/detached_task.h"
#include "manager/connect_flow/connect_flow_manager.h"

using namespace Qt::StringLiterals;

QString connectReportStepKey(ConnectStepId id) {
    switch (id) {
    case ConnectStepId::core:
        return u"core_up"_s;
    case ConnectStepId::adapterAuth:
        return u"driver_auth"_s;
    case ConnectStepId::adapterUp:
        return u"tunnel_up"_s;
    case ConnectStepId::proxyApply:
        return u"proxy_apply"_s;
    case ConnectStepId::nodeReach:
        return u"probe_204"_s;
    case ConnectStepId::dataFlow:
        return u"probe_16k"_s;
    }
    return {};
}

Json buildSessionProbeEvent(qint64 bytes, const std::optional<QString> &errCode, const std::optional<QString> &layer,
                            qint64 ms, bool ok, const std::optional<QString> &selectedNode,
                            const QString &selectedTransport, const QString &source) {
    Json e = Json::object();
    e["e"] = "session_probe";
    e["measurement_scope"] = "session";
    if (selectedNode && !selectedNode->isEmpty()) e["selected_node"] = selectedNode->toStdString();
    e["verdict"] = bytes < 0 ? "inconclusive" : (ok ? "ok" : "fail");
    if (bytes >= 0) e["dl16k"] = ok;
    e["dlb"] = bytes;
    e["dlms"] = ms;
    e["src"] = source.toStdString();
    if (selectedTransport != u"unknown") e["selected_tp"] = selectedTransport.toStdString();
    if (!ok && layer && !layer->isEmpty() && *layer != u"none") e["layer"] = layer->toStdString();
    if (!ok && errCode && !errCode->isEmpty()) e["err_code"] = errCode->toStdString();
    return e;
}

Json sessionMeasurementDetail(const std::optional<QString> &node, const Json &context) {
    Json d = Json::object();
    if (context.is_object())
        for (auto it = context.begin(); it != context.end(); ++it) d[it.key()] = it.value();
    d["measurement_scope"] = "session";
    if (node && !node->isEmpty()) d["selected_node"] = node->toStdString();
    return d;
}

// The connect-flow manager's reports, made from the flow's notices.

void ConnectFlowManager::onFlowBegin() {
    // An attribution left by a round that was taken over (a switch, a
    // restart) would name that round's node in this round's reports.
    _attributions.clear();
    if (_reportFlowId) return;
    _reportFlowId = _host.newFlowId();
    _terminals.reset();
    ReportStep step;
    step.flow = u"connect"_s;
    step.flowId = *_reportFlowId;
    step.step = u"conn_start"_s;
    step.outcome = ReportOutcome::ok;
    step.sampling = ReportSampling::alwaysFull;
    step.detail = Json{{"ui", _flow.userInitiated()}, {"collection", "full"}, {"timing", "click_v1"}};
    _host.recordReport(std::move(step));
}

void ConnectFlowManager::onStep(ConnectStepId id, ConnectStepStatus status, qint64 elapsedMs,
                                std::optional<ConnectFailReason> reason) {
    if (id == ConnectStepId::dataFlow && status == ConnectStepStatus::ok) _host.trackTrafficDay();
    ReportOutcome outcome = ReportOutcome::fail;
    if (status == ConnectStepStatus::ok) outcome = ReportOutcome::ok;
    else if (reason == ConnectFailReason::dataInconclusive) outcome = ReportOutcome::skip;
    const int key = pelko::enumIndex(id);
    std::optional<StepAttribution> attribution;
    if (const auto it = _attributions.constFind(key); it != _attributions.cend()) {
        attribution = *it;
        _attributions.erase(it);
    }
    ReportStep step;
    step.flow = u"connect"_s;
    step.flowId = _ensureFlowId();
    step.step = connectReportStepKey(id);
    step.outcome = outcome;
    step.layer = outcome == ReportOutcome::fail && attribution ? attribution->layer : GwLayer::none;
    if (outcome != ReportOutcome::ok)
        step.errCode =
            attribution && !attribution->errCode.isEmpty() ? attribution->errCode : connectStepErrCode(reason);
    if (id != ConnectStepId::dataFlow) {
        if (attribution && attribution->node) step.node = attribution->node;
        else if (connectStepCarriesNode(id)) step.node = _currentNode();
    }
    if (id == ConnectStepId::dataFlow)
        step.detail = sessionMeasurementDetail(attribution && attribution->node ? attribution->node : _currentNode());
    step.elapsedMs = elapsedMs;
    _host.recordReport(std::move(step));
}

void ConnectFlowManager::onFlowFinish(ConnectFlowPhase phase, qint64 attemptMs) {
    _terminals.onFinish(attemptMs, phase, _flow.round(), connectTerminalOf(phase, _flow.state().steps));
    if (_forceEvaluationDue) {
        _forceEvaluationDue = false;
        const auto alive = _alive;
        QMetaObject::invokeMethod(
            &_flow,
            [this, alive] {
                if (*alive) runDetached(_evaluateForceOnIngest());
            },
            Qt::QueuedConnection);
    }
}

void ConnectFlowManager::onFlowIdle(qint64 attemptMs, int rounds) {
    if (_reportFlowId) _terminals.onAbandon(attemptMs, rounds);
    _reportFlowId.reset();
    _terminals.reset();
    _attributions.clear();
}

void ConnectFlowManager::_noteAttribution(ConnectStepId id, GwLayer layer, QString errCode,
                                          std::optional<QString> node) {
    _attributions.insert(pelko::enumIndex(id), StepAttribution{layer, std::move(errCode), std::move(node)});
}

void ConnectFlowManager::_recordNodeSwitch(bool entry, const QString &from, int hop, ConnectFailReason reason,
                                           const QString &to, bool verified) {
    ReportStep step;
    step.flow = u"connect"_s;
    step.flowId = _ensureFlowId();
    step.step = u"node_switch"_s;
    step.outcome = ReportOutcome::ok;
    step.detail = Json{{"from", from},
                       {"reason", reason == ConnectFailReason::dataFrozen ? "frozen" : "unreachable"},
                       {"hop", hop},
                       {"verified", verified},
                       {"entry", entry}};
    step.node = to;
    _host.recordReport(std::move(step));
}

QString ConnectFlowManager::_ensureFlowId() {
    if (!_reportFlowId) _reportFlowId = _host.newFlowId();
    return *_reportFlowId;
}

void ConnectFlowManager::_recordTerminal(const QString &stepKey, ReportOutcome outcome, int round, qint64 elapsedMs,
                                         ConnectFlowPhase phase) {
    ReportStep step;
    step.flow = u"connect"_s;
    step.flowId = _ensureFlowId();
    step.step = stepKey;
    step.outcome = outcome;
    step.sampling = ReportSampling::alwaysFull;
    step.elapsedMs = elapsedMs;
    step.detail = sessionMeasurementDetail(_currentNode(),
                                           Json{{"phase", pelko::enumName(phase).toStdString()}, {"round", round}});
    _host.recordReport(std::move(step));
}

void ConnectFlowManager::_onFlowStateChanged() {
    const ConnectFlowState &state = _flow.state();
    const auto result = analyticsConnectResult(state);
    if (!result || _lastReportedToken == _flow.token()) return;
    _lastReportedToken = _flow.token();
    Json props = Json::object();
    props["ok"] = result->outcome == AnalyticsConnectOutcome::success;
    if (result->outcome == AnalyticsConnectOutcome::unknown) props["unk"] = 1;
    props["phase"] = pelko::enumName(result->phase).toStdString();
    if (_reportFlowId) props["flow"] = _reportFlowId->toStdString();
    props["round"] = _flow.round();
    if (result->blamedStep) props["step"] = pelko::enumName(*result->blamedStep).toStdString();
    if (result->failure) props["reason"] = analyticsConnectFailureReason(*result->failure).toStdString();
    props["enh"] = state.enhanced;
    props["auto"] = state.autoRepaired;
    props["sw"] = state.switching.has_value();
    if (const auto node = _currentNode()) props["node"] = node->toStdString();
    Json event = Json::object();
    event["e"] = "conn_result";
    for (auto it = props.begin(); it != props.end(); ++it) event[it.key()] = it.value();
    _host.queueTelemetryEvent(std::move(event));
    _host.trackAnalytics(u"conn_result"_s, std::move(props));
}
