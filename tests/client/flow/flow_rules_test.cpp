// The pure rules of the flow: forced-node directives and their log lines,
// route entry names, observation tokens, session policies, measurement
// events, the system-proxy check on the registry stand-in and the adapter
// search.

#include "common/json.h"
#include "manager/connect_flow/connection_probes.h"
#include "manager/connect_flow/flow_outcomes.h"
#include "manager/forced_node/forced_node_directive.h"
#include "manager/scheduler/network_observation.h"
#include "manager/connect_flow/route_failover.h"
#include "platform/file_registry.h"
#include "platform/system_proxy_registry.h"
#include "support/fake_clock.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <string>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

Json J(const char *text) { return Json::parse(text); }

}  // namespace

TEST(NodeForceDirective, ParsesTolerantly) {
    // The defaults are what a directive gets when it leaves the field out or gives it the wrong
    // type. For rows with valid false they are not compared.
    struct Case {
        const char *json;
        bool valid;
        int retry = 900;
        int ttl = 300;
        QStringList nodes = {};
    };
    const QString id128(128, u'x');
    // Numbers are clamped, not refused: retry_s 10 becomes 60 and 1e9 becomes 86400, ttl 0 becomes
    // 30 and 5000 becomes 3600, and 120.7 is cut to 120. A retry_s given as the string "120"
    // counts as absent. Empty, repeated and non-string nodes are dropped with the order kept. A
    // missing or wrong version, a blank id, or a nodes value that is empty or no list refuses the
    // whole directive.
    const std::vector<Case> cases = {
        {R"({"v":1,"id":"a","nodes":["n"]})", true, 900, 300, {u"n"_s}},
        {R"({"v":1.0,"id":"a","nodes":["n"],"retry_s":10,"ttl":0})", true, 60, 30, {u"n"_s}},
        {R"({"v":1,"id":"a","nodes":["n"],"retry_s":1e9,"ttl":5000})", true, 86400, 3600, {u"n"_s}},
        {R"({"v":1,"id":"a","nodes":["n"],"retry_s":120.7})", true, 120, 300, {u"n"_s}},
        {R"({"v":1,"id":"a","nodes":["n"],"retry_s":"120"})", true, 900, 300, {u"n"_s}},
        {R"({"v":1,"id":"a","nodes":["a","",5,"a","b"]})", true, 900, 300, {u"a"_s, u"b"_s}},
        {R"({"v":2,"id":"a","nodes":["n"]})", false},
        {R"({"id":"a","nodes":["n"]})", false},
        {R"({"v":"1","id":"a","nodes":["n"]})", false},
        {R"({"v":1,"id":"   ","nodes":["n"]})", false},
        {R"({"v":1,"id":"a","nodes":[]})", false},
        {R"({"v":1,"id":"a","nodes":"n"})", false},
        {R"([1])", false},
    };
    for (const auto &c : cases) {
        const auto d = NodeForceDirective::tryParse(J(c.json));
        ASSERT_EQ(d.has_value(), c.valid) << c.json;
        // A refused directive has no fields to compare, and reading them through the empty
        // optional would be undefined.
        if (!d) continue;
        EXPECT_EQ(d->retryS, c.retry) << c.json;
        EXPECT_EQ(d->ttl, c.ttl) << c.json;
        EXPECT_EQ(d->nodes, c.nodes) << c.json;
    }
    Json spaced = J(R"({"v":1,"nodes":["n"]})");
    // The blank check does not trim what is stored: the id keeps its outer spaces.
    spaced["id"] = " a ";
    EXPECT_EQ(NodeForceDirective::tryParse(spaced)->id, u" a "_s);
    // The length limit is inclusive: 128 characters pass and 129 are refused.
    spaced["id"] = id128.toStdString();
    EXPECT_TRUE(NodeForceDirective::tryParse(spaced));
    spaced["id"] = QString(id128 + u'x').toStdString();
    EXPECT_FALSE(NodeForceDirective::tryParse(spaced));
    // Too many nodes are cut, not refused: 40 names go in and 32 stay. The cut directive must then
    // survive toJson and tryParse unchanged.
    Json many = J(R"({"v":1,"id":"a","nodes":[]})");
    for (int i = 0; i < 40; ++i) many["nodes"].push_back("n" + std::to_string(i));
    EXPECT_EQ(NodeForceDirective::tryParse(many)->nodes.size(), 32);
    EXPECT_EQ(NodeForceDirective::tryParse(NodeForceDirective::tryParse(many)->toJson()),
              NodeForceDirective::tryParse(many));
}

TEST(NodeForceRules, LogLineAndRoutes) {
    // The 5 ms show as .005 in the expected line. A bool is written as 1, a number bare and a
    // string in quotes with its inner quotes escaped; err has an empty value, so its key is left
    // out. Fields follow the order given.
    const QDateTime at(QDate(2026, 3, 1), QTime(8, 0, 1, 5), Qt::UTC);
    EXPECT_EQ(
        nodeForceLogLine(
            at, u"result"_s,
            {{u"id"_s, u"d1"_s}, {u"ok"_s, true}, {u"ms"_s, qint64(12)}, {u"err"_s, {}}, {u"node"_s, u"say \"hi\""_s}}),
        u"[node-force] 2026-03-01T08:00:01.005Z step=result id=\"d1\" ok=1 ms=12 node=\"say \\\"hi\\\"\""_s);

    // B is a member of both groups, A of the selector alone, C of the automatic group alone, and Z
    // of neither. The routes below show that the automatic group wins for B.
    NodeForceProfile p;
    p.selectorGroup = u"Proxy"_s;
    p.selectorNow = u"Auto"_s;
    p.selectorMembers = {u"A"_s, u"B"_s, u"Auto"_s};
    p.autoGroup = u"Auto"_s;
    p.autoMembers = {u"B"_s, u"C"_s};
    EXPECT_EQ(nodeForceRouteFor(u"B"_s, p), (NodeForceRoute{NodeForcePath::autoGroup, u"Auto"_s}));
    EXPECT_EQ(nodeForceRouteFor(u"A"_s, p), (NodeForceRoute{NodeForcePath::selector, u"Proxy"_s}));
    EXPECT_FALSE(nodeForceRouteFor(u"Z"_s, p));
    const NodeForceDirective d{u"d"_s, {u"Z"_s, u"A"_s, u"B"_s, u"C"_s}, false, 900, 300};
    // Z is in no group and falls out; the others keep the directive's order.
    EXPECT_EQ(nodeForcePresent(d, p), (QStringList{u"A"_s, u"B"_s, u"C"_s}));
    const auto cooling = [](const QString &n) { return n == u"C"; };
    // A is the node passed in and C is cooling, so B alone remains. Passing Z, which is not among
    // the present nodes, gives an empty list although A and B are not cooling.
    EXPECT_EQ(nodeForceCandidates(u"A"_s, cooling, nodeForcePresent(d, p)), (QStringList{u"B"_s}));
    EXPECT_TRUE(nodeForceCandidates(u"Z"_s, cooling, nodeForcePresent(d, p)).isEmpty());

    // The record is carried over only in the case with an overriding directive and A passed along;
    // without a directive, or with one that does not override the lock, it is dropped. Restoring
    // needs an empty second argument and a third equal to the record's B: a C in the second place
    // or an A in the third refuses it.
    const NodeForceRestore locked{u"Proxy"_s, u"A"_s, u"B"_s, true};
    NodeForceDirective overriding = d;
    overriding.overrideLock = true;
    EXPECT_FALSE(nodeForceCarryRestore(locked, std::nullopt, {}));
    EXPECT_FALSE(nodeForceCarryRestore(locked, d, {}));
    EXPECT_TRUE(nodeForceCarryRestore(locked, overriding, u"A"_s));
    EXPECT_FALSE(nodeForceCarryRestore({u"Proxy"_s, u"A"_s, u"B"_s, false}, d, u"A"_s));
    EXPECT_TRUE(nodeForceShouldRestore(locked, {}, u"B"_s));
    EXPECT_FALSE(nodeForceShouldRestore(locked, u"C"_s, u"B"_s));
    EXPECT_FALSE(nodeForceShouldRestore(locked, {}, u"A"_s));
}

TEST(WrRouteName, DecodesOnlyWellFormedEntries) {
    EXPECT_EQ(WrRouteName::decode(u"__wr:hy2:12:hk-a"_s), (WrRouteName{u"hy2"_s, 12, u"hk-a"_s}));
    // In turn: a zero number, an upper-case first part, a missing part, one part too many, no
    // prefix, and a number with a letter in it.
    for (const QString &bad : {u"__wr:hy2:0:hk-a"_s, u"__wr:HY2:12:hk-a"_s, u"__wr:hy2:12"_s, u"__wr:hy2:12:a:b"_s,
                               u"hy2:12:hk-a"_s, u"__wr:hy2:1x:a"_s})
        EXPECT_FALSE(WrRouteName::decode(bad)) << bad.toStdString();
    const QStringList entries = {u"__wr:t:1:a"_s, u"__wr:t:1:b"_s, u"__wr:t:2:c"_s, u"__wr:u:1:d"_s, u"__wr:t:1:e"_s};
    // Siblings share the first two parts, here t and 1. That rules out c with its 2 and d with its
    // u; the entry itself is left out, and e is in the excluded list, so b remains. A name that
    // does not decode has no siblings.
    EXPECT_EQ(siblingRouteEntries(u"__wr:t:1:a"_s, entries, {u"__wr:t:1:e"_s}), (QStringList{u"__wr:t:1:b"_s}));
    EXPECT_TRUE(siblingRouteEntries(u"plain"_s, entries, {}).isEmpty());
}

TEST(NetworkObservation, TakesOnlyValidCurrentTokens) {
    pelko::testing::FakeClock clock;
    NetworkObservation obs(clock);
    // The context must be bound first, as ingest is checked against it below.
    obs.bind(u"ctx"_s);
    const qint64 local = clock.now().toSecsSinceEpoch();
    const auto reply = [&](const std::string &token, qint64 st, qint64 exp, const char *ctx = "ctx") {
        Json r = Json::object();
        r["network_observation"] =
            Json{{"v", 1}, {"context", ctx}, {"token", token}, {"server_time", st}, {"expires_at", exp}};
        return r;
    };
    const qint64 st = local + 100;  // the server runs 100 s ahead
    // Four replies that must leave no token: one of 2049 characters, one that expires at the
    // server time itself, one that lives 901 s, and one whose body names another context. A life
    // of exactly 900 s is accepted further down.
    obs.ingest(reply(std::string(2049, 't'), st, st + 60), u"ctx"_s, 1);
    obs.ingest(reply("t", st, st), u"ctx"_s, 1);
    obs.ingest(reply("t", st, st + 901), u"ctx"_s, 1);
    obs.ingest(reply("t", st, st + 60, "other"), u"ctx"_s, 1);
    EXPECT_FALSE(obs.begin());
    obs.ingest(reply("good", st, st + 900), u"ctx"_s, 5);
    const auto snap = obs.begin();
    ASSERT_TRUE(snap);
    // The time is given by the server's clock, with the 100 s lead learnt from the reply added to
    // the local time.
    EXPECT_EQ((*snap)["observed_at"].get<qint64>(), local + 100);
    EXPECT_EQ(obs.requestFields().dump(), R"({"network_scope":{"token":"good"}})");
    // The last argument orders the replies: 4 comes after 5 was taken, so this one is ignored even
    // though it is valid in itself.
    obs.ingest(reply("older", st, st + 900), u"ctx"_s, 4);
    EXPECT_EQ(obs.requestFields()["network_scope"]["token"], "good");
    EXPECT_EQ(obs.finish(snap).dump(),
              R"({"network_observation":{"token":"good","observed_at":)" + std::to_string(local + 100) + "}}");
    // The token still has most of its 900 s left, so it is the age of the snapshot that makes
    // finish return nothing.
    clock.advance(121s);
    EXPECT_TRUE(obs.finish(snap).empty());
    const auto fresh = obs.begin();
    // Binding another context drops a snapshot begun under the former one.
    obs.bind(u"next"_s);
    EXPECT_TRUE(obs.finish(fresh).empty());

    // A vpn entry is ignored, so mobile with vpn is mobile and vpn alone is unknown. Two different
    // kinds left over are unknown too, and none counts only when it stands alone.
    const std::vector<std::pair<QStringList, QString>> kinds = {{{u"wifi"_s, u"ethernet"_s}, u"unknown"_s},
                                                                {{u"wifi"_s, u"none"_s}, u"unknown"_s},
                                                                {{u"none"_s}, u"none"_s},
                                                                {{u"vpn"_s}, u"unknown"_s},
                                                                {{u"mobile"_s, u"vpn"_s}, u"mobile"_s},
                                                                {{}, u"unknown"_s}};
    for (const auto &[list, want] : kinds) EXPECT_EQ(NetworkObservation::networkType(list), want);
}

TEST(ConnectionSessionPolicy, NeedsEveryMember) {
    const auto parse = [](const char *policy) {
        Json r = Json::object();
        r["session_policy"] = Json::parse(policy);
        return ConnectionSessionPolicy::tryParse(r);
    };
    // For a policy that is not exempt, 3600 is the lowest max_seconds taken: 3599 is refused, as
    // are 604801 and a fraction. An exempt one must carry 0, and enabled must be a real bool, not
    // 1.
    EXPECT_EQ(parse(R"({"v":1,"enabled":true,"exempt":false,"max_seconds":3600})"),
              (ConnectionSessionPolicy{true, false, 3600}));
    EXPECT_EQ(parse(R"({"v":1,"enabled":true,"exempt":true,"max_seconds":0})"),
              (ConnectionSessionPolicy{true, true, 0}));
    for (const char *bad : {R"({"v":1,"enabled":true,"exempt":false,"max_seconds":3599})",
                            R"({"v":1,"enabled":true,"exempt":false,"max_seconds":604801})",
                            R"({"v":1,"enabled":true,"exempt":false,"max_seconds":3600.5})",
                            R"({"v":1,"enabled":true,"exempt":true,"max_seconds":3600})",
                            R"({"v":1,"enabled":1,"exempt":false,"max_seconds":3600})"})
        EXPECT_FALSE(parse(bad)) << bad;
    // 3600 s minus 3700 s would be negative, so the rest is held at 0. An exempt policy returns no
    // value at all, which is different from 0.
    EXPECT_EQ(ConnectionSessionPolicy({true, false, 3600}).remainingForElapsed(3700s), std::chrono::milliseconds(0));
    EXPECT_FALSE(ConnectionSessionPolicy({true, true, 0}).remainingForElapsed(1s));

    EXPECT_FALSE(buildVpnSessionSnapshot(false, 5s, u"install"_s, 1000));
    EXPECT_FALSE(buildVpnSessionSnapshot(true, 5s, QString(), 1000));
    // 5999 ms is cut to 5 whole seconds, not rounded to 6.
    const auto snap = buildVpnSessionSnapshot(true, 5999ms, u"install"_s, 1000);
    ASSERT_TRUE(snap);
    EXPECT_EQ((*snap)["elapsed_s"], 5);
    EXPECT_EQ((*snap)["id"].get<std::string>().size(), 32u);
}

TEST(SessionProbeEvent, KeepsItsKeysInOrder) {
    // The comparison is on the dumped text, so the order of keys counts as well as their presence.
    // Here the unknown transport is left out and, without a pass, so is dl16k; in the second event
    // the empty error, the layer none and the empty node are left out.
    EXPECT_EQ(buildSessionProbeEvent(-1, u"x"_s, u"proxy"_s, -1, false, u"HK"_s, u"unknown"_s, u"flow"_s).dump(),
              R"({"e":"session_probe","measurement_scope":"session","selected_node":"HK","verdict":"inconclusive",)"
              R"("dlb":-1,"dlms":-1,"src":"flow","layer":"proxy","err_code":"x"})");
    EXPECT_EQ(buildSessionProbeEvent(16384, {}, u"none"_s, 80, true, {}, u"hy2"_s, u"health"_s).dump(),
              R"({"e":"session_probe","measurement_scope":"session","verdict":"ok","dl16k":true,"dlb":16384,)"
              R"("dlms":80,"src":"health","selected_tp":"hy2"})");
    // The scope and node are added after the keys the detail already has.
    EXPECT_EQ(sessionMeasurementDetail(u"HK"_s, Json{{"phase", "failed"}, {"round", 2}}).dump(),
              R"({"phase":"failed","round":2,"measurement_scope":"session","selected_node":"HK"})");
}

TEST(SystemProxyCheck, ReadsTheRegistryStandIn) {
    pelko::testing::TempDir dir;
    FileRegistry registry(QString::fromStdString((dir.path() / "registry.json").string()));
    const QString key = SystemProxyRegistry::internetSettingsKey();
    // The check has three answers: none when there are no settings to read, otherwise true or
    // false. isSystemProxyApplied turns that none into true.
    EXPECT_EQ(systemProxyAppliedIn(registry, 7890), std::nullopt);  // no settings at all
    EXPECT_TRUE(isSystemProxyApplied(registry, 7890));
    ASSERT_TRUE(registry.writeString(key, u"ProxyServer"_s, u"127.0.0.1:7890"_s));
    EXPECT_EQ(systemProxyAppliedIn(registry, 7890), false);  // enable missing counts as 0
    ASSERT_TRUE(registry.writeDword(key, u"ProxyEnable"_s, 1));
    EXPECT_EQ(systemProxyAppliedIn(registry, 7890), true);
    // Enabled is not enough: the port in ProxyServer must be the one asked for.
    EXPECT_EQ(systemProxyAppliedIn(registry, 7891), false);
    ASSERT_TRUE(registry.writeDword(key, u"ProxyEnable"_s, 0));
    EXPECT_EQ(systemProxyAppliedIn(registry, 7890), false);
}

TEST(TunAdapterSearch, TakesTheFirstAddressOfTheBrandedAdapter) {
    const QList<InterfaceInfo> list = {
        {u"eth0"_s, {QHostAddress(u"192.168.1.2"_s)}},
        {u"Pelko VPN Tunnel 2"_s, {QHostAddress(u"fd00::2"_s), QHostAddress(u"198.18.0.1"_s)}},
    };
    // The first address wins whatever its family, so the IPv6 one is returned. The brand may be
    // followed by more text and is matched without regard to case. A branded adapter with no
    // address gives an empty string, while no such adapter gives none.
    EXPECT_EQ(ownTunAdapterIpIn(list), u"fd00::2"_s);
    EXPECT_EQ(ownTunAdapterIpIn({{u"pelko vpn"_s, {}}}), QString());
    EXPECT_EQ(ownTunAdapterIpIn({{u"wg0"_s, {QHostAddress(u"10.0.0.1"_s)}}}), std::nullopt);
}
