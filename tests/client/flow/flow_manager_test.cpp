// The connect-flow manager on a fake clock against an in-process host:
// trigger coalescing, round outcomes, sessions, the automatic and the user's
// repairs, route failover and forced nodes.

#include "common/common_print.h"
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

// Each test gets its own clock, host, flow, force state and manager, and nothing moves until the
// test calls the manager or advances the clock. The order of the members matters: the manager is
// built from the host's roles, the flow and the force state, so it is declared last and destroyed
// first, while they still exist.
struct ManagerFixture : ::testing::Test {
    pelko::testing::FakeClock clock;
    FakeFlowHost host;
    ConnectFlow flow{clock};
    // The store is shared with the force state so that a test can read what was written to it.
    std::shared_ptr<MemoryForceStore> store = std::make_shared<MemoryForceStore>();
    NodeForceState force{store, clock};
    // A pointer, because the manager is to be made in the constructor body, after the host has its
    // groups.
    std::unique_ptr<ConnectFlowManager> manager;

    ManagerFixture() {
        // The group's current node and the selection map both name D. Tests that expect a switch
        // or a restore count from there, so a change to this default reaches many expectations.
        host.nodes.groupList = {groupOf(u"Proxy"_s, GroupType::Selector, {u"A"_s, u"B"_s, u"C"_s, u"D"_s}, u"D"_s)};
        host.nodes.selection = {{u"Proxy"_s, u"D"_s}};
        manager = std::make_unique<ConnectFlowManager>(host.roles(), flow, force);
    }
    // The engine reports connected while started: a session begins.
    void connect() {
        // Both host fields are set before the manager is told, so its handler sees a running,
        // connected engine. The call by itself shows no result yet: the first round starts after
        // the 600 ms debounce, hence the clock advance that follows in the tests.
        host.engine.started = true;
        host.engine.status = CoreStatus::connected;
        manager->onStartedChanged();
    }
    void stop() {
        // The engine status stays at connected here; what the manager hears about is the started
        // flag going down.
        host.engine.started = false;
        manager->onStartedChanged();
    }
    // Returns a copy of the step as it is now. An id that is not in the flow's list gives a
    // default state, so the expectation fails on its values instead of on a bad access.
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
    // The changes fall at 1.0, 1.2 and 1.4 s, and the loop leaves the clock at 1.6 s. A debounce
    // counted from the first change would fire right then; this one restarts with every trigger
    // and is due at 2.0 s.
    for (int i = 0; i < 3; ++i) {
        manager->onModeChanged(Mode::rule, Mode::global);
        clock.advance(200ms);
    }
    EXPECT_EQ(manager->roundsStarted(), 1);
    // Brings the clock to 2.0 s, exactly 600 ms after the last change, so the boundary itself
    // counts as elapsed.
    clock.advance(400ms);
    EXPECT_EQ(manager->roundsStarted(), 2);
    manager->onSelectedMapChanged(host.nodes.selection, host.nodes.selection);  // no change, no round
    manager->onModeChanged(Mode::rule, Mode::rule);
    clock.advance(1s);
    EXPECT_EQ(manager->roundsStarted(), 2);
}

// Every status change of the server's exclusions reaches the manager; only
// the node in use turning excluded asks for a round, once for that node. The
// engine carries nothing through an excluded node, so with no switch to make
// that round ends failed: never "connected".
TEST_F(ManagerFixture, TheNodeInUseTurningExcludedIsCheckedOnce) {
    // The answer is worked out from the exclusions at the time of the call, so a table row changes
    // the delays simply by changing the set. A delay of -1 stands for a node that did not answer.
    host.engine.delayOf = [this](const QString &node) -> std::optional<qint64> {
        return host.nodes.excluded.contains(node) ? -1 : 80;
    };
    connect();
    clock.advance(1s);
    ASSERT_EQ(manager->roundsStarted(), 1);
    struct Step {
        const char *what;
        QSet<QString> excluded;
        bool started;
        int rounds;  // after the change and the debounce
        P phase;
    };
    // The rows build on one another and must keep their order; rounds is the running total, not
    // the increase. Readmitting D starts no round, so the phase stays failed from the round
    // before, but it does make the next exclusion of D count as new: the total goes from 2 to 3.
    const Step steps[] = {
        {"another node excluded", {u"C"_s}, true, 1, P::connected},
        {"the node in use excluded", {u"C"_s, u"D"_s}, true, 2, P::failed},
        {"the same exclusions again", {u"C"_s, u"D"_s}, true, 2, P::failed},
        {"the node in use readmitted", {u"C"_s}, true, 2, P::failed},
        {"and excluded again", {u"D"_s}, true, 3, P::failed},
        {"readmitted, then stopped", {}, false, 3, P::idle},
        {"excluded while stopped", {u"D"_s}, false, 3, P::idle},
    };
    for (const Step &s : steps) {
        host.nodes.excluded = s.excluded;
        // The manager hears of a start or stop just when the flag really flips, and before the
        // exclusions. In the stopping row it therefore handles the exclusions with the flow
        // already stopped.
        if (host.engine.started != s.started) {
            host.engine.started = s.started;
            manager->onStartedChanged();
        }
        manager->onExclusionsChanged();
        clock.advance(1s);
        EXPECT_EQ(manager->roundsStarted(), s.rounds) << s.what;
        EXPECT_EQ(flow.state().phase, s.phase) << s.what;
    }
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
    // Some data arrives, 10000 bytes in 900 ms, but ok is left unset, which the round must report
    // as frozen. The healthy result below has ok set and 16384 bytes.
    frozen.bytes = 10000;
    frozen.ms = 900;
    frozen.layer = GwLayer::proxy;
    DataProbeResult healthy;
    healthy.ok = true;
    healthy.bytes = 16384;
    healthy.ms = 120;
    // A data problem on a reachable node is a warning, and the phase becomes degraded. An
    // unreachable node fails both steps: the data step takes over the reason nodeUnreachable, even
    // though the probe in that row would have answered healthy.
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
        host.engine.delayOf = c.delay;
        // Copied into the lambda by value, because the host is a fixture member and outlives both
        // this local and the table.
        const auto probe = c.probe;
        host.system.probe = [probe](ProbeVia via) {
            EXPECT_EQ(via, ProbeVia::mixed);
            return probe;
        };
        connect();
        // The first advance passes the debounce and starts the round. The second is long enough
        // for the row whose probe gives no answer, where the round ends by time-out.
        clock.advance(600ms);
        clock.advance(25s);
        EXPECT_EQ(flow.state().phase, c.phase);
        EXPECT_EQ(step(Id::proxyApply).status, S::ok);
        EXPECT_EQ(step(Id::proxyApply).detail, u"127.0.0.1:7890"_s);
        EXPECT_EQ(step(Id::nodeReach).status, c.reach);
        EXPECT_EQ(step(Id::dataFlow).status, c.data);
        EXPECT_EQ(step(Id::dataFlow).reason, c.dataReason);
        EXPECT_EQ(host.system.proxyStarts, 0);
        // Ends the session so that the next row starts from idle, with a new round of its own.
        stop();
    }
}

TEST_F(ManagerFixture, HealthyRoundReportsOnceWithDetails) {
    connect();
    // No time beyond the debounce is needed: the fake host answers at once, so the whole round
    // finishes inside this advance.
    clock.advance(600ms);
    EXPECT_EQ(flow.state().phase, P::connected);
    EXPECT_EQ(step(Id::nodeReach).detail, u"D · 80ms"_s);
    // The size is shown in units of 1024 bytes: 16384 / 1024 = 16.
    EXPECT_EQ(step(Id::dataFlow).detail, u"16KB · 120ms"_s);
    const auto results = host.reports.telemetryOf("conn_result");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0]["ok"], true);
    EXPECT_EQ(results[0]["sw"], false);
    EXPECT_EQ(results[0]["node"], "D");
    int starts = 0, done = 0;
    // Counts reports by step name, adding one per match, so a round that reported its start or end
    // twice would show as 2.
    for (const auto &r : host.reports.reports) {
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
    // A repeated start notice while the session is running must not open a second one, which the
    // count of node_connect_success below checks.
    connect();
    clock.advance(5s);
    stop();
    ASSERT_EQ(host.reports.analytics.size() >= 2, true);
    int starts = 0;
    for (const auto &[name, props] : host.reports.analytics) starts += name == u"node_connect_success";
    EXPECT_EQ(starts, 1);
    const auto &end = host.reports.analytics.back();
    EXPECT_EQ(end.first, u"vpn_session_end"_s);
    // The duration runs from the first connected notice, not from the round that follows it: 5000
    // ms, where counting from the round would give 4400.
    EXPECT_EQ(end.second["duration_ms"], 5000);
    EXPECT_EQ(flow.state().phase, P::idle);
    EXPECT_FALSE(manager->healthTimerActive());

    // A stop while a click's start transaction runs does not end the session.
    connect();
    // The flag has to be up before the manager is told of the stop, since it decides how that stop
    // is taken.
    flow.clickCaptured = true;
    host.engine.started = false;
    manager->onStartedChanged();
    EXPECT_TRUE(manager->sessionConnected());
}

TEST_F(ManagerFixture, MissingTunAdapterRestartsTheEngineOncePerSession) {
    // The engine is in tun mode but the system has no adapter address, so authorisation succeeds
    // and the wait for the adapter runs out.
    host.engine.tun = true;
    host.system.tunIp.reset();
    connect();
    clock.advance(600ms);
    // The 20 tries take 20 x 600 ms = 12 s, so 13 s is past the last one.
    clock.advance(13s);  // 20 tries, 600 ms apart
    EXPECT_EQ(step(Id::adapterAuth).status, S::ok);
    EXPECT_EQ(step(Id::adapterUp).status, S::fail);
    EXPECT_EQ(step(Id::adapterUp).repair, ConnectRepair::reconnect);
    EXPECT_EQ(host.engine.restarts, 1);
    // The repair is remembered for the round to come, which then shows it as autoRepaired in its
    // state.
    EXPECT_TRUE(manager->autoRepairedNext());

    // The test asks for the second round itself. The adapter is still missing, so this round fails
    // in the same way and tempts the manager into another restart.
    manager->scheduleChecks();
    clock.advance(600ms);
    EXPECT_TRUE(flow.state().autoRepaired);
    clock.advance(13s);
    EXPECT_EQ(host.engine.restarts, 1);  // once per session
    // Once the second round has taken over the mark, its own failure must not set it again.
    EXPECT_FALSE(flow.state().autoRepaired && manager->autoRepairedNext());
}

TEST_F(ManagerFixture, StopDuringTheProxyWaitDoesNotReclaim) {
    // False means the settings were read and the proxy is not in place. That differs from an empty
    // value, which means they could not be read and lets the round go on.
    host.system.proxyApplied = false;
    connect();
    clock.advance(600ms);
    clock.advance(2s);
    stop();
    // The stop came 2 s into the wait. Running the clock on past the wait's end shows that it was
    // dropped with the session and does not start the proxy afterwards.
    clock.advance(10s);
    EXPECT_EQ(host.system.proxyStarts, 0);

    connect();
    clock.advance(600ms);
    // With no stop, the wait runs out within 8 s and the proxy is started once. The host still
    // says it is not applied, so the step fails and offers the user the same repair.
    clock.advance(8s);
    EXPECT_EQ(host.system.proxyStarts, 1);
    EXPECT_EQ(step(Id::proxyApply).status, S::fail);
    EXPECT_EQ(step(Id::proxyApply).repair, ConnectRepair::reapplyProxy);
}

// Settings that cannot be read prove nothing: the round goes on as if the
// proxy were in place, and nothing is reclaimed.
TEST_F(ManagerFixture, UnreadableProxySettingsDoNotHoldTheConnectionUp) {
    host.system.proxyApplied.reset();
    connect();
    clock.advance(600ms);
    EXPECT_EQ(step(Id::proxyApply).status, S::ok);
    EXPECT_EQ(host.system.proxyStarts, 0);
    EXPECT_EQ(flow.state().phase, P::connected);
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
    // Reauthorising restarts the engine just when the authorisation succeeds; on an error the user
    // gets a notice and the engine is left alone. Switching nodes is left to the user, so that
    // repair opens a page.
    const std::vector<Case> cases = {
        {ConnectRepair::reconnect, AuthorizeCode::success, 1, 0, 0, 0},
        {ConnectRepair::reauthorize, AuthorizeCode::success, 1, 0, 0, 0},
        {ConnectRepair::reauthorize, AuthorizeCode::error, 0, 0, 0, 1},
        {ConnectRepair::switchNode, AuthorizeCode::success, 0, 1, 0, 0},
        {ConnectRepair::reapplyProxy, AuthorizeCode::success, 0, 0, 1, 0},
    };
    for (const auto &c : cases) {
        // A separate host, flow, state and manager per row keep the counters at zero. The manager
        // is declared last so that it goes before the objects it uses.
        FakeFlowHost fresh;
        fresh.system.authorize = c.authorize;
        ConnectFlow f(clock);
        NodeForceState s(std::make_shared<MemoryForceStore>(), clock);
        ConnectFlowManager m(fresh.roles(), f, s);
        // The repair is raised on the flow, not on the manager, so this also checks that the
        // manager attached itself to the flow when it was built.
        f.onRepair(c.repair);
        EXPECT_EQ(fresh.engine.restarts, c.restarts) << pelko::enumName(c.repair).toStdString();
        EXPECT_EQ(fresh.screen.pagesOpened, c.pages);
        EXPECT_EQ(fresh.system.proxyStarts, c.proxyStarts);
        EXPECT_EQ(fresh.screen.notices.size(), c.notices);
    }
}

TEST_F(ManagerFixture, RouteFailoverMovesToASiblingEntry) {
    // The main group's choice, HK, is itself a selector whose members are the entries. Failover
    // changes the choice inside HK and leaves the main group's selection on HK.
    host.nodes.groupList = {groupOf(u"Proxy"_s, GroupType::Selector, {u"HK"_s}, u"HK"_s),
                            groupOf(u"HK"_s, GroupType::Selector,
                                    {u"__wr:hy2:12:hk-a"_s, u"__wr:hy2:12:hk-b"_s, u"__wr:hy2:13:hk-c"_s},
                                    u"__wr:hy2:12:hk-a"_s)};
    host.nodes.selection = {{u"Proxy"_s, u"HK"_s}, {u"HK"_s, u"__wr:hy2:12:hk-a"_s}};
    // The answer depends on the entry HK now points at, not on the name asked for. The hop away
    // from hk-a is thus the one thing that makes the node reachable.
    host.engine.delayOf = [this](const QString &) -> std::optional<qint64> {
        return host.nodes.selection.value(u"HK"_s) == u"__wr:hy2:12:hk-a" ? -1 : 60;
    };
    connect();
    clock.advance(600ms);
    ASSERT_EQ(host.switcher.switches.size(), 1u);
    EXPECT_EQ(host.switcher.switches[0], std::make_pair(u"HK"_s, u"__wr:hy2:12:hk-b"_s));
    // The entry given up is remembered as tried, and the hop is counted.
    EXPECT_EQ(manager->routeHops(), 1);
    EXPECT_TRUE(manager->routeTried().contains(u"__wr:hy2:12:hk-a"_s));
    const auto events = host.reports.telemetryOf("route_switch");
    ASSERT_EQ(events.size(), 1u);
    // The whole text is compared, so the order of the fields is fixed as well as their values.
    // Telemetry carries the short entry names, while the report below gives the full one and names
    // HK as its from.
    EXPECT_EQ(events[0].dump(), R"({"e":"route_switch","node":"HK","route_from":"hk-a","route_to":"hk-b",)"
                                R"("reason":"unreachable","hop":1,"verified":false})");
    const auto hops = host.reports.reportsOf(u"node_switch"_s);
    ASSERT_EQ(hops.size(), 1u);
    EXPECT_EQ(hops[0].node, u"__wr:hy2:12:hk-b"_s);
    EXPECT_EQ(hops[0].outcome, ReportOutcome::ok);
    EXPECT_EQ(hops[0].flowId, manager->reportFlowId().value_or(QString()));
    EXPECT_EQ(hops[0].detail->dump(), R"({"from":"HK","reason":"unreachable","hop":1,"verified":false,"entry":true})");
    // The hop asks for another round, which needs its own debounce before it can find hk-b
    // reachable.
    clock.advance(600ms);
    EXPECT_EQ(flow.state().phase, P::connected);

    // A locked node keeps failover out.
    stop();
    host.nodes.locked = u"HK"_s;
    // Puts the failing entry back directly in the node list, not through the switcher, so the
    // switch count stays at 1 and a further hop would show.
    host.nodes.select(u"HK"_s, u"__wr:hy2:12:hk-a"_s);
    connect();
    clock.advance(600ms);
    EXPECT_EQ(host.switcher.switches.size(), 1u);
    EXPECT_EQ(flow.state().phase, P::failed);
}

TEST_F(ManagerFixture, ForcedNodeFailFailPass) {
    // Passes C alone, so A and B have to be tried and dropped first.
    host.smart.nodeProbe = [](const QString &node) {
        return std::optional<NodeProbeVerdict>(NodeProbeVerdict{node == u"C", u"probe_failed"_s, GwLayer::proxy});
    };
    host.engine.status = CoreStatus::disconnected;  // the directive arrives before the engine is up
    force.ingestHeartbeat(Json::parse(R"({"node_force":{"v":1,"id":"f1","nodes":["A","B","C"],"retry_s":120}})"));
    connect();
    clock.advance(600ms);
    // A single switch, straight to C: candidates are probed before the selection moves, so the
    // failed ones were not selected on the way.
    ASSERT_EQ(host.switcher.switches.size(), 1u);
    EXPECT_EQ(host.switcher.switches[0], std::make_pair(u"Proxy"_s, u"C"_s));
    EXPECT_TRUE(force.inCooldown(u"f1"_s, u"A"_s));
    EXPECT_TRUE(force.inCooldown(u"f1"_s, u"B"_s));
    EXPECT_FALSE(force.inCooldown(u"f1"_s, u"C"_s));
    // The restore record keeps the group, the user's node D and the forced node C, which is what a
    // later release needs to undo the move.
    EXPECT_EQ(force.restore(), (NodeForceRestore{u"Proxy"_s, u"D"_s, u"C"_s, false}));
    const auto results = host.reports.telemetryOf("node_force");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0]["result"], "applied");
    clock.advance(600ms);
    EXPECT_EQ(flow.state().phase, P::connected);
    // A was given up at about 0.6 s with a retry of 120 s. The clock now stands at 122.2 s, so the
    // cooldown is over.
    clock.advance(121s);
    EXPECT_FALSE(force.inCooldown(u"f1"_s, u"A"_s));
    // The write does not follow the fake clock, so the test waits for it to finish before reading
    // the store.
    ASSERT_TRUE(spinUntil([&] { return !force.writing(); }));
    EXPECT_TRUE(store->text && store->text->contains(u"\"restore\""_s));
}

TEST_F(ManagerFixture, EngineDisconnectDuringAForceRoundReportsNothing) {
    host.smart.nodeProbe = [](const QString &) { return std::optional<NodeProbeVerdict>(); };  // never answers
    force.ingestHeartbeat(Json::parse(R"({"node_force":{"v":1,"id":"f2","nodes":["A","B"]}})"));
    connect();
    clock.advance(600ms);
    host.engine.status = CoreStatus::disconnected;
    manager->onCoreStatusChanged();
    // Lets the time of the unanswered probe run on after the disconnect. A lost engine says
    // nothing about the node, so there must be no event, no cooldown and no switch.
    clock.advance(31s);
    EXPECT_TRUE(host.reports.telemetryOf("node_force").empty());
    EXPECT_FALSE(force.inCooldown(u"f2"_s, u"A"_s));
    EXPECT_TRUE(host.switcher.switches.empty());
}

TEST_F(ManagerFixture, DirectiveEndRestoresOrCarries) {
    // Sets up the state an earlier directive would have left: the user had D, the force moved the
    // group to C.
    force.setRestore(NodeForceRestore{u"Proxy"_s, u"D"_s, u"C"_s, false});
    host.nodes.select(u"Proxy"_s, u"C"_s);
    connect();
    clock.advance(600ms);
    force.ingestHeartbeat(Json::parse(R"({"node_force":{"v":1,"id":"old","nodes":["C"]}})"));
    // Replaced by another directive: the restore is carried.
    force.ingestHeartbeat(Json::parse(R"({"node_force":{"v":1,"id":"new","nodes":["C"]}})"));
    EXPECT_TRUE(force.restore());
    // Revoked: the earlier selection comes back.
    force.ingestHeartbeat(Json::object());
    EXPECT_FALSE(force.restore());
    EXPECT_EQ(host.nodes.selection.value(u"Proxy"_s), u"D"_s);
    int released = 0;
    for (const auto &e : host.reports.telemetryOf("node_force")) released += e["result"] == "released";
    // Two endings, two releases: the replacement of the first directive and the revocation of the
    // second. Only the latter gives the selection back.
    EXPECT_EQ(released, 2);
}

namespace {

// The node_force events of one directive, as "result:node" or "result:node:err".
QStringList forceResults(const FakeFlowHost &host, const char *id) {
    QStringList out;
    for (const auto &e : host.reports.telemetryOf("node_force")) {
        if (e["id"] != id) continue;
        QString line = QString::fromStdString(e["result"].get<std::string>()) + u':' +
                       QString::fromStdString(e["node"].get<std::string>());
        if (e.contains("err")) line += u':' + QString::fromStdString(e["err"].get<std::string>());
        out.append(line);
    }
    return out;
}

}  // namespace

TEST_F(ManagerFixture, AFailingForcedNodeWithNoWorkingSuccessorRestoresTheUsersNode) {
    host.smart.nodeProbe = [](const QString &node) {
        const bool pass = node == u"A";
        return std::optional<NodeProbeVerdict>(
            NodeProbeVerdict{pass, pass ? QString() : u"probe_failed"_s, pass ? GwLayer::none : GwLayer::proxy});
    };
    // A passes its probe but then does not answer the flow's delay tests.
    host.engine.delayOf = [this](const QString &node) -> std::optional<qint64> {
        // A fails only while it is the selected node, so it still answers until the force has
        // moved onto it.
        return node == u"A" && host.nodes.selection.value(u"Proxy"_s) == u"A" ? -1 : 80;
    };
    host.engine.status = CoreStatus::disconnected;  // the directive arrives before the engine is up
    force.ingestHeartbeat(Json::parse(R"({"node_force":{"v":1,"id":"f1","nodes":["A","B"]}})"));
    connect();
    clock.advance(600ms);  // forced onto A, whose round finds it unreachable; B fails its probe
    clock.advance(600ms);
    EXPECT_EQ(forceResults(host, "f1"), (QStringList{u"applied:A"_s, u"fallback:A:unreachable;all_failed"_s}));
    EXPECT_EQ(host.switcher.switches,
              (std::vector<std::pair<QString, QString>>{{u"Proxy"_s, u"A"_s}, {u"Proxy"_s, u"D"_s}}));
    EXPECT_EQ(host.nodes.selection.value(u"Proxy"_s), u"D"_s);
    EXPECT_FALSE(force.restore());
    EXPECT_FALSE(force.forcedNode());
    EXPECT_TRUE(force.inCooldown(u"f1"_s, u"A"_s));
    EXPECT_TRUE(force.inCooldown(u"f1"_s, u"B"_s));
    // The restore is a node change too, so D gets a round of its own.
    clock.advance(600ms);
    EXPECT_EQ(flow.state().phase, P::connected);
    EXPECT_EQ(step(Id::nodeReach).detail, u"D · 80ms"_s);
}

TEST_F(ManagerFixture, ADirectiveDuringACheckingRoundRunsWhenTheRoundEnds) {
    bool hang = true;
    // Taken by reference, so the test can let later probes succeed. While it hangs, the probe
    // gives no result and the data step stays running.
    host.system.probe = [&hang](ProbeVia) {
        DataProbeResult r;
        r.ok = true;
        r.bytes = 16384;
        r.ms = 120;
        return hang ? std::nullopt : std::optional<DataProbeResult>(r);
    };
    connect();
    clock.advance(600ms);
    ASSERT_EQ(step(Id::dataFlow).status, S::running);
    force.ingestHeartbeat(Json::parse(R"({"node_force":{"v":1,"id":"f4","nodes":["B"]}})"));
    // Delivers whatever is queued, so that an empty switch list means the directive was held back
    // and not that its handling was still waiting.
    drainEvents();
    EXPECT_TRUE(host.switcher.switches.empty()) << "deferred while the round checks";
    EXPECT_TRUE(forceResults(host, "f4").isEmpty());

    // Changed before the round ends, so that probes made after the switch to B get data. The one
    // already asked stays unanswered.
    hang = false;
    clock.advance(20s);  // the data probe's limit ends the round
    ASSERT_NE(flow.state().phase, P::checking);
    ASSERT_TRUE(spinUntil([&] { return !host.switcher.switches.empty(); }));
    EXPECT_EQ(host.switcher.switches[0], std::make_pair(u"Proxy"_s, u"B"_s));
    EXPECT_EQ(forceResults(host, "f4"), QStringList{u"applied:B"_s});
}

TEST_F(ManagerFixture, ForcedDirectivesThatCannotMoveTheNodeReportOnce) {
    struct Case {
        const char *id;
        const char *directive;
        QString locked;
        QString result;  // result:node
        bool switched;
    };
    // The rows share one selection, so their order matters: "here" needs D still in use, and
    // "over" moves the group to B and therefore comes last. A skipped directive reports the locked
    // node A, not the wanted B, and a list with no known node reports its first name, Z.
    const Case cases[] = {
        {"lock", R"({"v":1,"id":"lock","nodes":["B"]})", u"A"_s, u"skipped_locked:A"_s, false},
        {"gone", R"({"v":1,"id":"gone","nodes":["Z","Y"]})", {}, u"missing:Z"_s, false},
        {"here", R"({"v":1,"id":"here","nodes":["D"]})", {}, u"already:D"_s, false},
        {"over", R"({"v":1,"id":"over","nodes":["B"],"override_lock":true})", u"A"_s, u"applied:B"_s, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        stop();
        host.nodes.locked = c.locked;
        host.switcher.switches.clear();
        const Json beat = Json{{"node_force", Json::parse(c.directive)}};
        force.ingestHeartbeat(beat);
        connect();
        clock.advance(600ms);
        // The directive repeats with the next heartbeat: evaluated again, reported no more.
        force.ingestHeartbeat(beat);
        drainEvents();
        clock.advance(600ms);
        // A list with exactly one entry also proves that the repeated heartbeat added no second
        // event.
        EXPECT_EQ(forceResults(host, c.id), QStringList{c.result});
        EXPECT_EQ(!host.switcher.switches.empty(), c.switched);
    }
}

TEST_F(ManagerFixture, CandidatesAreTheMainGroupsPickableNodes) {
    const QString info = u"剩余流量：10 GB"_s;
    host.nodes.groupList = {
        groupOf(u"Proxy"_s, GroupType::Selector, {u"D"_s, u"HK"_s, info}, u"D"_s),
        groupOf(u"HK"_s, GroupType::Selector, {u"__wr:hy2:12:hk-a"_s, u"__wr:hy2:12:hk-b"_s}, u"__wr:hy2:12:hk-a"_s)};
    // Index 1 is HK in the list above; a change to that order must be carried over here.
    host.nodes.groupList[0].all[1].type = u"Selector"_s;  // the logical node, as the engine lists it
    // The health tick explores the candidates other than the current node.
    connect();
    clock.advance(600ms);
    // Long enough for one health tick. The exploration gets HK alone: D is in use, the information
    // line is no node, and HK's entries belong to the inner group.
    clock.advance(480s);
    ASSERT_EQ(host.smart.explored.size(), 1);
    EXPECT_EQ(host.smart.explored[0], QStringList{u"HK"_s});

    // A forced directive may name a logical node, never an information line.
    struct Case {
        const char *id;
        QString node;
        QString result;
    };
    const Case cases[] = {{"logical", u"HK"_s, u"applied:HK"_s}, {"info", info, u"missing:"_s + info}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        stop();
        // The first case leaves the group on HK, so the user's node is put back before the next
        // directive is judged.
        host.nodes.select(u"Proxy"_s, u"D"_s);
        host.switcher.switches.clear();
        Json directive = Json{{"v", 1}, {"id", c.id}, {"nodes", Json::array({c.node.toStdString()})}};
        force.ingestHeartbeat(Json{{"node_force", directive}});
        connect();
        clock.advance(600ms);
        EXPECT_EQ(forceResults(host, c.id), QStringList{c.result});
        EXPECT_EQ(host.switcher.switches.size(), c.result.startsWith(u"applied") ? 1u : 0u);
    }
}

TEST_F(ManagerFixture, ARoundReportsItsOwnNodeNotTheNodeOfTheRoundItFollows) {
    // Every forced node passes its probe here, so a node can be given up only for what the round's
    // data check finds.
    host.smart.nodeProbe = [](const QString &) {
        return std::optional<NodeProbeVerdict>(NodeProbeVerdict{true, {}, {}});
    };
    // C carries no data; B does.
    host.system.probe = [this](ProbeVia) {
        DataProbeResult r;
        r.ms = 120;
        // Judged by the selection at the time of the call: C gets 2000 bytes and no ok, other
        // nodes the full 16384.
        r.ok = host.nodes.selection.value(u"Proxy"_s) != u"C";
        r.bytes = r.ok ? 16384 : 2000;
        r.layer = r.ok ? GwLayer::none : GwLayer::proxy;
        return std::optional<DataProbeResult>(r);
    };
    force.ingestHeartbeat(Json::parse(R"({"node_force":{"v":1,"id":"f5","nodes":["C","B"]}})"));
    connect();
    clock.advance(600ms);  // forced onto C
    clock.advance(600ms);  // C frozen: the force moves on to B
    ASSERT_EQ(host.nodes.selection.value(u"Proxy"_s), u"B"_s);
    clock.advance(600ms);
    ASSERT_EQ(flow.state().phase, P::connected);
    const auto data = host.reports.reportsOf(u"probe_16k"_s);
    ASSERT_FALSE(data.empty());
    EXPECT_EQ(data.back().outcome, ReportOutcome::ok);
    // The latest data report must name B. A round that kept the node of the one before it would
    // still say C.
    EXPECT_EQ((*data.back().detail)["selected_node"], "B");
}

namespace {

// Static, so that the log targets, which are attached to a shared instance, have a list to write
// to even after the test body has ended.
QStringList &capturedLog() {
    static QStringList lines;
    return lines;
}

}  // namespace

TEST_F(ManagerFixture, AHookThatThrowsIsLoggedAndTheRoundGoesOn) {
    CommonPrint::instance().attach(LogListTarget{[](const Log &l) { capturedLog().append(l.payload); },
                                                 [](const Log &l) { capturedLog().append(l.payload); }});
    struct Case {
        const char *name;
        std::function<void()> arrange;
        QString logged;
        std::function<void()> check;
    };
    // Each row arms one throwing hook, names the text that must be logged and checks how the round
    // carried on. A probe that throws does not count as a pass, so the forced node is not
    // selected.
    const Case cases[] = {
        {"helper query",
         [this] {
             host.engine.tun = true;
             host.system.helperThrows = true;
         },
         u"[connect-flow] helper service query: std::runtime_error: hook failed"_s,
         [this] {
             // Counted as not authorised, then the adapter turned up.
             EXPECT_EQ(step(Id::adapterAuth).status, S::ok);
             EXPECT_EQ(step(Id::adapterUp).status, S::ok);
         }},
        {"forced probe",
         [this] {
             host.smart.nodeProbeThrows = true;
             force.ingestHeartbeat(Json::parse(R"({"node_force":{"v":1,"id":"t1","nodes":["A"]}})"));
         },
         u"[node-force] probe of A: std::runtime_error: hook failed"_s,
         [this] { EXPECT_TRUE(host.switcher.switches.empty()); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        capturedLog().clear();
        c.arrange();
        connect();
        clock.advance(600ms);
        // Gives the waits and retries after the failed hook time to run out; the drain then
        // delivers what is still queued before the log is read.
        clock.advance(61s);
        drainEvents();
        const QStringList &lines = capturedLog();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString &l) { return l.contains(c.logged); }))
            << lines.join(u'\n').toStdString();
        c.check();
        stop();
        // The host is shared by the rows, so the switches are put back or the first row's failure
        // would also appear in the second.
        host.engine.tun = false;
        host.system.helperThrows = false;
        host.smart.nodeProbeThrows = false;
    }
}
