/*
 * Turns connect results into the keys and JSON that the reports carry. One function names a step
 * for the client report; the two builders describe a measurement of the whole session and leave
 * out a node that is missing or empty. They keep no state, so the result depends on the arguments
 * alone.
 */
#include "manager/connect_flow/flow_outcomes.h"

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
    // A negative count outranks ok: -1 gives "inconclusive" and no dl16k, while dlb still carries
    // the -1.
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
    // Set after the copy, so the context cannot override the scope. Without a node, a
    // selected_node from the context stays.
    d["measurement_scope"] = "session";
    if (node && !node->isEmpty()) d["selected_node"] = node->toStdString();
    return d;
}
