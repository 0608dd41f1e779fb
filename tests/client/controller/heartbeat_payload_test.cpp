// The heartbeat's payload from plain inputs: every key in its place, each
// conditional key present exactly when its condition holds, and the window
// and connection state named as the gateway expects.

#include "manager/heartbeat/heartbeat_payload.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Keys in the order the payload holds them. The expected lists are not alphabetical, so the order
// checks rest on Json keeping its insertion order.
std::vector<std::string> keysOf(const Json &payload) {
    std::vector<std::string> keys;
    for (const auto &[key, value] : payload.items()) keys.push_back(key);
    return keys;
}

// Every condition holds: every key is there.
HeartbeatInputs everything() {
    // The base that the one-condition-off test changes. A field added here has to meet its own
    // key's condition (set, not empty, above zero), or that key is missing from the base too and
    // taking it away proves nothing.
    HeartbeatInputs in;
    in.connected = true;
    in.appState = u"active"_s;
    in.vpnSession = Json{{"v", 1}};
    in.dlToken = u"abc123"_s;
    in.events = {Json{{"e", "node_force"}}};
    in.mode = u"rule"_s;
    in.node = HeartbeatNode{u"Main"_s, u"A"_s, true};
    // node_rtt needs two things at once, a connection and a delay above zero; the cases below
    // switch each off alone.
    in.nodeRtt = 120;
    in.upDelta = 10;
    in.downDelta = 20;
    // Up first, then down. The pair is not enough by itself: its two keys also need a sample that
    // has a window.
    in.proxiedDelta = std::pair<qint64, qint64>{3, 4};
    in.sample = TrafficSampleMeta{u"s-2"_s, 45'000};
    in.retentionEvents = {Json{{"event_id", "r1"}}};
    in.schedulerReceipts = {Json{{"event_id", "c1"}}};
    in.networkType = u"wifi"_s;
    in.appCode = 3105;
    in.appVersion = u"1.4.0"_s;
    in.osVersion = u"Linux 6.1"_s;
    in.endpointId = 7;
    in.endpointRtt = 85;
    // Only the optional capability is given here; the payload adds its two fixed ones after it.
    in.capabilities = {u"sched-v2"_s};
    in.schedulerContext = u"ctx"_s;
    in.networkScope = Json{{"token", "obs"}};
    // These fields are merged into the top level, as the last keys, with no key of their own
    // around them.
    in.fallbackFields = Json{{"gw_tier", "secondary"}, {"attempt_count", 2}};
    return in;
}

// The whole list is compared, so a key that is missing, extra or moved fails. A new payload key
// has to be added here at its exact place.
TEST(HeartbeatPayload, EveryKeyInItsOrder) {
    const Json payload = buildHeartbeatPayload(everything());
    EXPECT_EQ(keysOf(payload), (std::vector<std::string>{"connected",
                                                         "app_state",
                                                         "vpn_session",
                                                         "dl_token",
                                                         "events",
                                                         "mode",
                                                         "tun",
                                                         "cur_group",
                                                         "cur_node",
                                                         "cur_is_auto",
                                                         "node_rtt",
                                                         "up_delta",
                                                         "down_delta",
                                                         "proxy_up_delta",
                                                         "proxy_down_delta",
                                                         "traffic_sample_id",
                                                         "traffic_window_ms",
                                                         "retention_events",
                                                         "scheduler_receipts",
                                                         "platform",
                                                         "network_type",
                                                         "app_code",
                                                         "app_ver",
                                                         "os_ver",
                                                         "endpoint_id",
                                                         "endpoint_ok",
                                                         "endpoint_rtt",
                                                         "capabilities",
                                                         "scheduler_context",
                                                         "network_scope",
                                                         "gw_tier",
                                                         "attempt_count"}));
    // Spot checks on values, mainly where an input is reshaped on its way: the pair {3, 4} has to
    // come out with 3 as the up side, and the sample's window as traffic_window_ms.
    EXPECT_EQ(payload["app_code"], 3105);
    EXPECT_EQ(payload["platform"], "windows");
    EXPECT_EQ(payload["proxy_up_delta"], 3);
    EXPECT_EQ(payload["traffic_window_ms"], 45'000);
    EXPECT_EQ(payload["capabilities"], Json::array({"sched-v2", "session-policy-v1", "node-force-v1"}));
    EXPECT_EQ(payload["cur_is_auto"], true);
}

// Only the app state is set and the rest stays at its defaults. Some keys remain even without a
// value given, such as network_type and app_code, while app_ver leaves when the version is
// unknown.
TEST(HeartbeatPayload, NothingOptionalLeavesTheAlwaysKeys) {
    HeartbeatInputs in;
    in.appState = u"tray_idle"_s;
    const Json payload = buildHeartbeatPayload(in);
    EXPECT_EQ(keysOf(payload),
              (std::vector<std::string>{"connected", "app_state", "mode", "tun", "cur_group", "cur_node", "up_delta",
                                        "down_delta", "platform", "network_type", "app_code", "os_ver", "capabilities",
                                        "scheduler_context"}));
    // Without a node these two stay as null, whereas cur_is_auto is left out altogether.
    EXPECT_TRUE(payload["cur_group"].is_null());
    EXPECT_TRUE(payload["cur_node"].is_null());
    EXPECT_EQ(payload["capabilities"], Json::array({"session-policy-v1", "node-force-v1"}));
}

// One condition off at a time: only its own keys leave.
TEST(HeartbeatPayload, EachConditionTakesOnlyItsKeys) {
    // change gets a fresh full input and gone names the keys that must leave with it. As a plain
    // function pointer, change takes only lambdas that capture nothing.
    struct Case {
        const char *name;
        void (*change)(HeartbeatInputs &);
        std::vector<std::string> gone;
    };
    // Some keys hang on more than their own input. Resetting only windowMs takes four keys,
    // although the sample's id and the proxied pair are still set; resetting the pair takes just
    // its two and leaves the sample's. The endpoint's id carries all three endpoint keys, while a
    // zero round trip drops only endpoint_rtt.
    const std::vector<Case> cases{
        {"no session snapshot", [](HeartbeatInputs &in) { in.vpnSession.reset(); }, {"vpn_session"}},
        {"an empty token", [](HeartbeatInputs &in) { in.dlToken = QString(); }, {"dl_token"}},
        {"no events", [](HeartbeatInputs &in) { in.events.clear(); }, {"events"}},
        {"no node", [](HeartbeatInputs &in) { in.node.reset(); }, {"cur_is_auto"}},
        {"disconnected", [](HeartbeatInputs &in) { in.connected = false; }, {"node_rtt"}},
        {"no positive delay", [](HeartbeatInputs &in) { in.nodeRtt = 0; }, {"node_rtt"}},
        {"proxied traffic unread",
         [](HeartbeatInputs &in) { in.proxiedDelta.reset(); },
         {"proxy_up_delta", "proxy_down_delta"}},
        {"first sample: no window",
         [](HeartbeatInputs &in) { in.sample->windowMs.reset(); },
         {"proxy_up_delta", "proxy_down_delta", "traffic_sample_id", "traffic_window_ms"}},
        {"no sample",
         [](HeartbeatInputs &in) { in.sample.reset(); },
         {"proxy_up_delta", "proxy_down_delta", "traffic_sample_id", "traffic_window_ms"}},
        {"no retention events", [](HeartbeatInputs &in) { in.retentionEvents.clear(); }, {"retention_events"}},
        {"no receipts", [](HeartbeatInputs &in) { in.schedulerReceipts.clear(); }, {"scheduler_receipts"}},
        {"version unknown", [](HeartbeatInputs &in) { in.appVersion.reset(); }, {"app_ver"}},
        {"no endpoint yet",
         [](HeartbeatInputs &in) { in.endpointId.reset(); },
         {"endpoint_id", "endpoint_ok", "endpoint_rtt"}},
        {"no round trip yet", [](HeartbeatInputs &in) { in.endpointRtt = 0; }, {"endpoint_rtt"}},
        {"no observation", [](HeartbeatInputs &in) { in.networkScope = Json(); }, {"network_scope"}},
        {"no fallback run",
         [](HeartbeatInputs &in) { in.fallbackFields = Json::object(); },
         {"gw_tier", "attempt_count"}},
    };
    // The full list comes from the code under test, so a key lost from every payload would go
    // unnoticed here; the order test above is what pins the list itself.
    const std::vector<std::string> all = keysOf(buildHeartbeatPayload(everything()));
    for (const Case &c : cases) {
        // Built anew for each case, so that one case's change does not carry over into the next.
        HeartbeatInputs in = everything();
        c.change(in);
        std::vector<std::string> expected;
        // Filtering keeps the order, so the keys that remain must also hold their places: without
        // a sample, 32 keys less 4 leave 28 in the same sequence.
        for (const std::string &key : all)
            if (std::find(c.gone.begin(), c.gone.end(), key) == c.gone.end()) expected.push_back(key);
        EXPECT_EQ(keysOf(buildHeartbeatPayload(in)), expected) << c.name;
    }
}

// A connecting engine decides the state alone. Otherwise the connected flag and the window do: a
// connected engine with the flag off and the window open is open_idle, not active.
TEST(HeartbeatPayload, AppStateFromEngineConnectionAndWindow) {
    struct Case {
        CoreStatus status;
        bool connected;
        bool windowOpen;
        QString state;
    };
    // The first two rows differ in both flags and still give connecting, which shows that neither
    // flag is consulted in that status.
    const std::vector<Case> cases{
        {CoreStatus::connecting, true, true, u"connecting"_s}, {CoreStatus::connecting, false, false, u"connecting"_s},
        {CoreStatus::connected, true, true, u"active"_s},      {CoreStatus::connected, true, false, u"background"_s},
        {CoreStatus::connected, false, true, u"open_idle"_s},  {CoreStatus::disconnected, false, false, u"tray_idle"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(heartbeatAppState(c.status, c.connected, c.windowOpen), c.state)
            << int(c.status) << c.connected << c.windowOpen;
}

}  // namespace
