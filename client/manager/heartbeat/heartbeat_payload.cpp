/*
 * Turns the values one beat has gathered into the app state word and the JSON payload. Both
 * functions work from their arguments alone, so equal inputs give an equal payload. Optional
 * inputs mostly decide whether a key appears at all, and a reader of the payload must take a
 * missing key as "not known" rather than as zero.
 */
#include "manager/heartbeat/heartbeat_payload.h"

using namespace Qt::StringLiterals;

// Connecting wins over the other two inputs, so the window only matters once the core has left
// that status.
QString heartbeatAppState(CoreStatus status, bool connected, bool windowOpen) {
    if (status == CoreStatus::connecting) return u"connecting"_s;
    if (connected) return windowOpen ? u"active"_s : u"background"_s;
    return windowOpen ? u"open_idle"_s : u"tray_idle"_s;
}

Json buildHeartbeatPayload(const HeartbeatInputs &in) {
    Json payload = Json::object();
    payload["connected"] = in.connected;
    payload["app_state"] = in.appState;
    if (in.vpnSession) payload["vpn_session"] = *in.vpnSession;
    if (in.dlToken && !in.dlToken->isEmpty()) payload["dl_token"] = *in.dlToken;
    if (!in.events.empty()) payload["events"] = in.events;
    payload["mode"] = in.mode;
    payload["tun"] = in.tun;
    // Without a node both keys stay in the payload as null, while cur_is_auto is left out.
    payload["cur_group"] = in.node ? Json(in.node->group) : Json();
    payload["cur_node"] = in.node ? Json(in.node->node) : Json();
    if (in.node) payload["cur_is_auto"] = in.node->isAuto;
    if (in.connected && in.nodeRtt && *in.nodeRtt > 0) payload["node_rtt"] = *in.nodeRtt;
    payload["up_delta"] = in.upDelta;
    payload["down_delta"] = in.downDelta;
    // Proxied bytes mean little without the span they were counted over, so a sample that has no
    // window drops the sample id and both proxied deltas too.
    const bool windowKnown = in.sample && in.sample->windowMs;
    if (in.proxiedDelta && windowKnown) {
        payload["proxy_up_delta"] = in.proxiedDelta->first;
        payload["proxy_down_delta"] = in.proxiedDelta->second;
    }
    if (windowKnown) {
        payload["traffic_sample_id"] = in.sample->sampleId;
        payload["traffic_window_ms"] = *in.sample->windowMs;
    }
    if (!in.retentionEvents.empty()) payload["retention_events"] = in.retentionEvents;
    if (!in.schedulerReceipts.empty()) payload["scheduler_receipts"] = in.schedulerReceipts;
    payload["platform"] = "windows";
    payload["network_type"] = in.networkType;
    payload["app_code"] = in.appCode;
    if (in.appVersion) payload["app_ver"] = *in.appVersion;
    payload["os_ver"] = in.osVersion;
    if (in.endpointId) {
        payload["endpoint_id"] = *in.endpointId;
        payload["endpoint_ok"] = true;
        if (in.endpointRtt > 0) payload["endpoint_rtt"] = in.endpointRtt;
    }
    Json capabilities = Json::array();
    for (const QString &cap : in.capabilities) capabilities.push_back(cap);
    capabilities.push_back("session-policy-v1");
    capabilities.push_back("node-force-v1");
    payload["capabilities"] = capabilities;
    payload["scheduler_context"] = in.schedulerContext;
    if (in.networkScope.is_object()) payload["network_scope"] = in.networkScope;
    // Merged last, so a key of the same name would replace what was written above.
    if (in.fallbackFields.is_object())
        for (const auto &[key, value] : in.fallbackFields.items()) payload[key] = value;
    return payload;
}
