// The connect-flow manager on a fake clock against an in-process host:
// trigger coalescing, round outcomes, sessions, the automatic and the user's
// repairs, route failover and forced nodes.

#include "fake_flow_host.h"
#include "support/event_loop.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using S = ConnectStepStatus;
using Id = ConnectStepId;
using P = ConnectFlowPhase;

namespace {

struct ManagerFixture : ::testing::Test {
    pelko::testing::FakeClock clock;
    FakeFlowHost host;
    ConnectFlow flow{clock};
    std::shared_ptr<MemoryForceStore> store = std::make_shared<MemoryForceStore>();
    NodeForceState force{store, clock};
    std::unique_ptr<ConnectFlowManager> manager;

    ManagerFixture() {
        host.groupList = {groupOf(u"Proxy"_s, GroupType::Selector, {u"A"_s, u"B"_s, u"C"_s, u"D"_s}, u"D"_s)};
        host.selection = {{u"Proxy"_s, u"D"_s}};
        manager = std::make_unique<ConnectFlowManager>(host, flow, force);
    }
    // The engine reports connected while started: a session begins.
    void connect() {
        host.started = true;
        host.status = CoreStatus::connected;
        manager->onStartedChanged();
    }
    void stop() {
        host.started = false;
        manager->onStartedChanged();
    }
    [[nodiscard]] ConnectStepState step(Id id) const {
        for (const auto &s : flow.state().steps)
            if (s.id == id) return s;
        return {};
    }
};

}  // namespace

TEST_F(ManagerFixture, TriggersWithin600msMakeOneRound) {
    connect();
    clock.advance(1s);
    ASSERT_EQ(manager->roundsStarted(), 1);
    for (int i = 0; i < 3; ++i) {
        manager->onModeChanged(Mode::rule, Mode::global);
        clock.advance(200ms);
    }
    EXPECT_EQ(manager->roundsStarted(), 1);
    clock.advance(400ms);
    EXPECT_EQ(manager->roundsStarted(), 2);
    manager->onSelectedMapChanged(host.selection, host.selection);  // no change, no round
    manager->onModeChanged(Mode::rule, Mode::rule);
    clock.advance(1s);
    EXPECT_EQ(manager->roundsStarted(), 2);
}

TEST_F(ManagerFixture, RoundOutcomesFollowTheChecks) {
    struct Case {
        const char *name;
        std::function<std::optional<qint64>(const QString &)> delay;
        std::optional<DataProbeResult> probe;
        P phase;
        S reach;
        S data;
        std::optional<ConnectFailReason> dataReason;
    };
    DataProbeResult frozen;
    frozen.bytes = 10000;
    frozen.ms = 900;
    frozen.layer = GwLayer::proxy;
    DataProbeResult healthy;
    healthy.ok = true;
    healthy.bytes = 16384;
    healthy.ms = 120;
    const std::vector<Case> cases = {
        {"healthy", [](const QString &) { return 80; }, healthy, P::connected, S::ok, S::ok, std::nullopt},
        {"frozen", [](const QString &) { return 80; }, frozen, P::degraded, S::ok, S::warn,
         ConnectFailReason::dataFrozen},
        {"probe time-out", [](const QString &) { return 80; }, std::nullopt, P::degraded, S::ok, S::warn,
         ConnectFailReason::dataInconclusive},
        {"unreachable", [](const QString &) { return -1; }, healthy, P::failed, S::fail, S::fail,
         ConnectFailReason::nodeUnreachable},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        host.delayOf = c.delay;
        const auto probe = c.probe;
        host.probe = [probe](ProbeVia via) {
            EXPECT_EQ(via, ProbeVia::mixed);
            return probe;
        };
        connect();
        clock.advance(600ms);
        clock.advance(25s);
        EXPECT_EQ(flow.state().phase, c.phase);
        EXPECT_EQ(step(Id::proxyApply).status, S::ok);
        EXPECT_EQ(step(Id::proxyApply).detail, u"127.0.0.1:7890"_s);
        EXPECT_EQ(step(Id::nodeReach).status, c.reach);
        EXPECT_EQ(step(Id::dataFlow).status, c.data);
        EXPECT_EQ(step(Id::dataFlow).reason, c.dataReason);
        EXPECT_EQ(host.proxyStarts, 0);
        stop();
    }
}

TEST_F(ManagerFixture, HealthyRoundReportsOnceWithDetails) {
    connect();
    clock.advance(600ms);
    EXPECT_EQ(flow.state().phase, P::connected);
    EXPECT_EQ(step(Id::nodeReach).detail, u"D · 80ms"_s);
    EXPECT_EQ(step(Id::dataFlow).detail, u"16KB · 120ms"_s);
    const auto results = host.telemetryOf("conn_result");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0]["ok"], true);
    EXPECT_EQ(results[0]["sw"], false);
    EXPECT_EQ(results[0]["node"], "D");
    int starts = 0, done = 0;
    for (const auto &r : host.reports) {
        starts += r.step == u"conn_start";
        done += r.step == u"conn_done";
        if (r.step == u"probe_16k") {
            EXPECT_FALSE(r.node);  // the node rides in the detail
            EXPECT_EQ((*r.detail)["selected_node"], "D");
        }
        if (r.step == u"probe_204") {
            EXPECT_EQ(r.node, u"D"_s);
        }
    }
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(done, 1);
}

TEST_F(ManagerFixture, SessionStartsOnFirstConnectedAndEndsOnStop) {
    connect();
    connect();
    clock.advance(5s);
    stop();
    ASSERT_EQ(host.analytics.size() >= 2, true);
    int starts = 0;
    for (const auto &[name, props] : host.analytics) starts += name == u"node_connect_success";
    EXPECT_EQ(starts, 1);
    const auto &end = host.analytics.back();
    EXPECT_EQ(end.first, u"vpn_session_end"_s);
    EXPECT_EQ(end.second["duration_ms"], 5000);
    EXPECT_EQ(flow.state().phase, P::idle);
    EXPECT_FALSE(manager->healthTimerActive());

    // A stop while a click's start transaction runs does not end the session.
    connect();
    flow.clickCaptured = true;
    host.started = false;
    manager->onStartedChanged();
    EXPECT_TRUE(manager->sessionConnected());
}

TEST_F(ManagerFixture, MissingTunAdapterRestartsTheEngineOncePerSession) {
    host.tun = true;
    host.tunIp.reset();
    connect();
    clock.advance(600ms);
    clock.advance(13s);  // 20 tries, 600 ms apart
    EXPECT_EQ(step(Id::adapterAuth).status, S::ok);
    EXPECT_EQ(step(Id::adapterUp).status, S::fail);
    EXPECT_EQ(step(Id::adapterUp).repair, ConnectRepair::reconnect);
    EXPECT_EQ(host.restarts, 1);
    EXPECT_TRUE(manager->autoRepairedNext());

    manager->_scheduleChecks();
    clock.advance(600ms);
    EXPECT_TRUE(flow.state().autoRepaired);
    clock.advance(13s);
    EXPECT_EQ(host.restarts, 1);  // once per session
    EXPECT_FALSE(flow.state().autoRepaired && manager->autoRepairedNext());
}

TEST_F(ManagerFixture, StopDuringTheProxyWaitDoesNotReclaim) {
    host.proxyApplied = false;
    connect();
    clock.advance(600ms);
    clock.advance(2s);
    stop();
    clock.advance(10s);
    EXPECT_EQ(host.proxyStarts, 0);

    connect();
    clock.advance(600ms);
    clock.advance(8s);
    EXPECT_EQ(host.proxyStarts, 1);
    EXPECT_EQ(step(Id::proxyApply).status, S::fail);
    EXPECT_EQ(step(Id::proxyApply).repair, ConnectRepair::reapplyProxy);
}

TEST_F(ManagerFixture, UserRepairs) {
    struct Case {
        ConnectRepair repair;
        AuthorizeCode authorize;
        int restarts;
        int pages;
        int proxyStarts;
        int notices;
    };
    const std::vector<Case> cases = {
        {ConnectRepair::reconnect, AuthorizeCode::success, 1, 0, 0, 0},
        {ConnectRepair::reauthorize, AuthorizeCode::success, 1, 0, 0, 0},
        {ConnectRepair::reauthorize, AuthorizeCode::error, 0, 0, 0, 1},
        {ConnectRepair::switchNode, AuthorizeCode::success, 0, 1, 0, 0},
        {ConnectRepair::reapplyProxy, AuthorizeCode::success, 0, 0, 1, 0},
    };
    for (const auto &c : cases) {
        FakeFlowHost fresh;
        fresh.authorize = c.authorize;
        ConnectFlow f(clock);
        NodeForceState s(std::make_shared<MemoryForceStore>(), clock);
        ConnectFlowManager m(fresh, f, s);
        f.onRepair(c.repair);
        EXPECT_EQ(fresh.restarts, c.restarts) << pelko::enumName(c.repair).toStdString();
        EXPECT_EQ(fresh.pagesOpened, c.pages);
        EXPECT_EQ(fresh.proxyStarts, c.proxyStarts);
        EXPECT_EQ(fresh.notices.size(), c.notices);
    }
}

TEST_F(ManagerFixture, RouteFailoverMovesToASiblingEntry) {
    host.groupList = {groupOf(u"Proxy"_s, GroupType::Selector, {u"HK"_s}, u"HK"_s),
                      groupOf(u"HK"_s, GroupType::Selector,
                              {u"__wr:hy2:12:hk-a"_s, u"__wr:hy2:12:hk-b"_s, u"__wr:hy2:13:hk-c"_s},
                              u"__wr:hy2:12:hk-a"_s)};
    host.selection = {{u"Proxy"_s, u"HK"_s}, {u"HK"_s, u"__wr:hy2:12:hk-a"_s}};
    host.delayOf = [this](const QString &) -> std::optional<qint64> {
        return host.selection.value(u"HK"_s) == u"__wr:hy2:12:hk-a" ? -1 : 60;
    };
    connect();
    clock.advance(600ms);
    ASSERT_EQ(host.switches.size(), 1u);
    EXPECT_EQ(host.switches[0], std::make_pair(u"HK"_s, u"__wr:hy2:12:hk-b"_s));
    EXPECT_EQ(manager->routeHops(), 1);
    EXPECT_TRUE(manager->routeTried().contains(u"__wr:hy2:12:hk-a"_s));
    const auto events = host.telemetryOf("route_switch");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].dump(), R"({"e":"route_switch","node":"HK","route_from":"hk-a","route_to":"hk-b",)"
                                R"("reason":"unreachable","hop":1,"verified":false})");
    clock.advance(600ms);
    EXPECT_EQ(flow.state().phase, P::connected);

    // A locked node keeps failover out.
    stop();
    host.locked = u"HK"_s;
    host.select(u"HK"_s, u"__wr:hy2:12:hk-a"_s);
    connect();
    clock.advance(600ms);
    EXPECT_EQ(host.switches.size(), 1u);
    EXPECT_EQ(flow.state().phase, P::failed);
}

TEST_F(ManagerFixture, ForcedNodeFailFailPass) {
    host.nodeProbe = [](const QString &node) {
        return std::optional<NodeProbeVerdict>(NodeProbeVerdict{node == u"C", u"probe_failed"_s, GwLayer::proxy});
    };
    host.status = CoreStatus::disconnected;  // the directive arrives before the engine is up
    force.ingestHeartbeat(Json::parse(R"({"node_force":{"v":1,"id":"f1","nodes":["A","B","C"],"retry_s":120}})"));
    connect();
    clock.advance(600ms);
    ASSERT_EQ(host.switches.size(), 1u);
    EXPECT_EQ(host.switches[0], std::make_pair(u"Proxy"_s, u"C"_s));
    EXPECT_TRUE(force.inCooldown(u"f1"_s, u"A"_s));
    EXPECT_TRUE(force.inCooldown(u"f1"_s, u"B"_s));
    EXPECT_FALSE(force.inCooldown(u"f1"_s, u"C"_s));
    EXPECT_EQ(force.restore(), (NodeForceRestore{u"Proxy"_s, u"D"_s, u"C"_s, false}));
    const auto results = host.telemetryOf("node_force");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0]["result"], "applied");
    clock.advance(600ms);
    EXPECT_EQ(flow.state().phase, P::connected);
    clock.advance(121s);
    EXPECT_FALSE(force.inCooldown(u"f1"_s, u"A"_s));
    ASSERT_TRUE(spinUntil([&] { return !force.writing(); }));
    EXPECT_TRUE(store->text && store->text->contains(u"\"restore\""_s));
}

TEST_F(ManagerFixture, EngineDisconnectDuringAForceRoundReportsNothing) {
    host.nodeProbe = [](const QString &) { return std::optional<NodeProbeVerdict>(); };  // never answers
    force.ingestHeartbeat(Json::parse(R"({"node_force":{"v":1,"id":"f2","nodes":["A","B"]}})"));
    connect();
    clock.advance(600ms);
    host.status = CoreStatus::disconnected;
    manager->onCoreStatusChanged();
    clock.advance(31s);
    EXPECT_TRUE(host.telemetryOf("node_force").empty());
    EXPECT_FALSE(force.inCooldown(u"f2"_s, u"A"_s));
    EXPECT_TRUE(host.switches.empty());
}

TEST_F(ManagerFixture, DirectiveEndRestoresOrCarries) {
    force.setRestore(NodeForceRestore{u"Proxy"_s, u"D"_s, u"C"_s, false});
    host.select(u"Proxy"_s, u"C"_s);
    connect();
    clock.advance(600ms);
    force.ingestHeartbeat(Json::parse(R"({"node_force":{"v":1,"id":"old","nodes":["C"]}})"));
    // Replaced by another directive: the restore is carried.
    force.ingestHeartbeat(Json::parse(R"({"node_force":{"v":1,"id":"new","nodes":["C"]}})"));
    EXPECT_TRUE(force.restore());
    // Revoked: the earlier selection comes back.
    force.ingestHeartbeat(Json::object());
    EXPECT_FALSE(force.restore());
    EXPECT_EQ(host.selection.value(u"Proxy"_s), u"D"_s);
    int released = 0;
    for (const auto &e : host.telemetryOf("node_force")) released += e["result"] == "released";
    EXPECT_EQ(released, 2);
}
