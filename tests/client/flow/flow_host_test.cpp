// The connect flow wired to the real controller: the stand-in engine as a
// child process with its mixed port, loopback download and delay targets, the
// registry stand-in in a temporary home, and the system-proxy channel counted.

#include "controller/controller_fixture.h"
#include "controller/connect_flow_services.h"
#include "client_report/report_fakes.h"
#include "common/analytics/client_report_outbox.h"
#include "controller/setup_controller_ext.h"
#include "fake_flow_host.h"
#include "manager/scheduler/scheduler_engine_ports.h"
#include "manager/scheduler/scheduler_selection.h"
#include "platform/file_registry.h"
#include "platform/system_proxy_registry.h"
#include "plugins/proxy/proxy.h"
#include "support/free_port.h"
#include "support/loopback_http_server.h"
#include "support/tls_identity.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using pelko::testing::HttpReply;
using pelko::testing::HttpRequestSeen;
using pelko::testing::LoopbackHttpServer;
using S = ConnectStepStatus;
using Id = ConnectStepId;
using P = ConnectFlowPhase;

namespace {

// The platform instance is process-wide and outlives the rigs, so the count sits behind a shared
// pointer that FlowRig can read and reset without reaching the instance. Both calls answer success
// and change no setting, which is what lets a reclaim be accepted here and still not show in the
// registry.
class CountingProxyPlatform final : public plugins::ProxyPlatform {
public:
    explicit CountingProxyPlatform(std::shared_ptr<int> starts) : _starts(std::move(starts)) {}
    QCoro::Task<plugins::ProxyAnswer> startProxy(int, QList<QString>) override {
        ++*_starts;
        co_return plugins::ProxyAnswer::success(true);
    }
    QCoro::Task<plugins::ProxyAnswer> stopProxy() override { co_return plugins::ProxyAnswer::success(true); }

private:
    std::shared_ptr<int> _starts;
};

// A select group starts on its first member, so Proxy begins on N and M is the spare; the tests
// that switch away from N count on that order.
std::string profileOf(const std::string &mode) {
    return "mode: " + mode + R"(
log-level: info
proxies:
  - {name: "N", type: ss, server: 192.0.2.1, port: 1, cipher: aes-128-gcm, password: x}
  - {name: "M", type: ss, server: 192.0.2.2, port: 1, cipher: aes-128-gcm, password: x}
proxy-groups:
  - {name: "Proxy", type: select, proxies: [N, M]}
rules:
  - MATCH,Proxy
)";
}

// Stored preference values in memory, for the client reports.
class MemoryStateStore final : public AnalyticsStateStore {
public:
    QCoro::Task<std::optional<QString>> readString(QString key) override {
        if (!strings.contains(key)) co_return std::nullopt;
        co_return strings.value(key);
    }
    QCoro::Task<bool> writeString(QString key, QString value) override {
        strings.insert(key, value);
        co_return true;
    }
    QCoro::Task<std::optional<qint64>> readInt(QString key) override {
        if (!ints.contains(key)) co_return std::nullopt;
        co_return ints.value(key);
    }
    QCoro::Task<bool> writeInt(QString key, qint64 value) override {
        ints.insert(key, value);
        co_return true;
    }
    QCoro::Task<bool> remove(QString key) override {
        strings.remove(key);
        ints.remove(key);
        co_return true;
    }
    // The steps of the stored client reports, oldest first.
    [[nodiscard]] QStringList steps() const {
        QStringList out;
        // A missing key reads as an empty list, and parsing runs with exceptions off: bad text
        // becomes a discarded value, which isn't an array, so the result is simply empty.
        const Json events =
            Json::parse(strings.value(ClientReportOutbox::kEventsKey, u"[]"_s).toStdString(), nullptr, false);
        if (events.is_array())
            for (const Json &e : events) out.append(QString::fromStdString(e.value("step", "")));
        return out;
    }
    QHash<QString, QString> strings;
    QHash<QString, qint64> ints;
};

// smart and reports are borrowed pointers: a test must declare those objects before the rig so
// that they are destroyed after it.
struct FlowRigOptions {
    Json nodes = Json::object();
    bool tun = false;
    bool proxyApplied = true;
    QList<InterfaceInfo> interfaces;
    const char *probePath = "/data";
    // The download's host name; none: 127.0.0.1.
    std::optional<QString> probeHost;
    bool https = false;  // the download and delay targets speak TLS under the test CA
    std::string profile = profileOf("rule");
    bool smartSwitch = false;
    FlowSmart *smart = nullptr;
    // The program's smart selection engine, probing through the engine.
    bool smartSelect = false;
    ClientReportOutbox *reports = nullptr;
};

// The application with its connect flow, stopped until start() is called.
// One CA for the whole run, trusted by the client's TLS connections.
const pelko::testing::TlsIdentity &tlsIdentity() {
    // Built on first use, so a run without a TLS rig makes no certificate and doesn't register the
    // CA. After that the same identity serves each later TLS rig.
    static const pelko::testing::TlsIdentity identity = [] {
        auto made = pelko::testing::makeLoopbackTlsIdentity({u"origin.standin"_s});
        pelko::testing::trustTestCa(made.ca);
        return made;
    }();
    return identity;
}

// Building a rig brings the engine up with the profile and the mixed port before the connect flow
// is wired to it, and leaves the run time unset, so a test can still adjust the helper, the probes
// or the forced nodes before start(). Members are destroyed from the bottom up, which takes the
// services away before the selection engine, the store, the server and the controller they use.
struct FlowRig {
    explicit FlowRig(FlowRigOptions o)
        : f(ControllerFixtureOptions::engineControl(
              Json{{"nodes", o.nodes}, {"hosts", {{"origin.standin", "127.0.0.1"}}}})),
          server(
              [](const HttpRequestSeen &req) {
                  // Delay measurements go to the /204 address set as testUrl below, and downloads
                  // to probePath, so a test can spoil one without the other.
                  if (req.target.endsWith("/204")) return HttpReply::withStatus(204);
                  if (req.target.endsWith("/hang")) return HttpReply::hang();
                  // A resource larger than the probe's range: the answer is the range only.
                  return HttpReply::ranged(req, QByteArray(100'000, 'd'));
              },
              o.https ? std::optional<QSslConfiguration>(tlsIdentity().server) : std::nullopt) {
        // setInstance runs once for the process. Later rigs reuse that instance and only set the
        // count back to zero, so a count read in a test belongs to its own rig.
        static const bool platformSet = [] {
            plugins::ProxyPlatform::setInstance(std::make_unique<CountingProxyPlatform>(proxyStarts()));
            return true;
        }();
        (void)platformSet;
        *proxyStarts() = 0;
        // Chosen before the configuration and the registry entry are written, as both must name
        // the same port; setProxyApplied() would otherwise record port 0.
        port = int(pelko::testing::freeLoopbackPort());
        f.c().config.patchClashConfigProvider.update([&](ClashConfig p) {
            p.mixedPort = port;
            p.tun.enable = o.tun;
            return p;
        });
        f.c().config.appSettingProvider.update([&](AppSettingProps s) {
            s.testUrl = QString::fromLatin1(server.base() + "/204");
            s.smartSwitchNode = o.smartSwitch;
            return s;
        });
        f.addProfile(1, o.profile);
        // EXPECT and not ASSERT: the fatal form returns from the function, which a constructor
        // doesn't allow. A failed start is therefore noted and the set-up goes on.
        EXPECT_TRUE(f.startEngine());
        f.run(SetupControllerExt::applyProfile(f.ctl(), true));
        EXPECT_TRUE(f.run(f.ctl().core().startListener()));

        registry = std::make_shared<FileRegistry>(QString::fromStdString((f.home.path() / "registry.json").string()));
        setProxyApplied(o.proxyApplied);

        ConnectFlowDeps deps;
        deps.system.registry = registry;
        deps.system.proxy = &proxy;
        deps.smart = o.smart;
        deps.reports = o.reports;
        deps.system.interfaces = [list = o.interfaces] { return list; };
        QUrl target(QString::fromLatin1(server.base() + o.probePath));
        if (o.probeHost) target.setHost(*o.probeHost);
        deps.system.probeTargets = QList<QUrl>{target};
        deps.system.probeLimits.connect = 1s;
        deps.system.probeLimits.response = 2s;
        deps.system.probeLimits.chunkGap = 500ms;
        ConnectFlowOptions options;
        options.forceStore = store;
        options.timing.adapterTries = 3;
        options.timing.adapterGap = 100ms;
        // With a poll each 100 ms, the first wait of 1 s has room for about ten looks and the
        // second of 500 ms for about five, which keeps a failing proxy step well inside the 20 s
        // of settled().
        options.timing.proxyFirstWait = 1s;
        options.timing.proxySecondWait = 500ms;
        options.timing.proxyPoll = 100ms;
        // Shorter than a target's response allowance, longer than a stall: a
        // download that never answers meets this limit first.
        options.timing.probeLimit = 1500ms;
        if (o.smartSelect) {
            const QString download = QString::fromLatin1(server.base() + o.probePath);
            smartSelect =
                std::make_unique<SmartSelectEngine>(smartSelectPortsFor(f.ctl().core(), {download, download, download},
                                                                        QString::fromLatin1(server.base() + "/204")),
                                                    selection);
            // The sink captures the rig, so the rig must stay where it was built. The events land
            // in the same queue that pendingOf() reads.
            smartSelect->setTelemetrySink([this](Json event) { f.global->queueTelemetryEvent(std::move(event)); });
            options.smartSelect = smartSelect.get();
        }
        services = std::make_unique<ConnectFlowServices>(f.ctl(), *f.flowPort, std::move(deps), options);
    }

    static std::shared_ptr<int> proxyStarts() {
        static auto starts = std::make_shared<int>(0);
        return starts;
    }

    // ProxyServer is written with the right address in both cases, so unapplied means switched off
    // through ProxyEnable 0, not pointing at another proxy. A failed ASSERT leaves just this
    // method; the caller goes on.
    void setProxyApplied(bool applied) {
        const QString key = SystemProxyRegistry::internetSettingsKey();
        ASSERT_TRUE(registry->writeDword(key, u"ProxyEnable"_s, applied ? 1 : 0).ok());
        ASSERT_TRUE(registry->writeString(key, u"ProxyServer"_s, SystemProxyRegistry::serverFor(port)).ok());
    }
    // The flow isn't called directly: giving the run time a value is what sets a round going, and
    // clearing it in stop() ends it.
    void start() { f.c().app.runTimeProvider.set(1); }
    void stop() { f.c().app.runTimeProvider.set(std::nullopt); }
    // Waits until the flow has finished a round.
    bool settled(std::chrono::milliseconds limit = 20s) {
        // False means the limit ran out. The check looks at the phase as it is now, so a finished
        // first round satisfies it at once; tests that wait for a second round watch autoRepaired
        // instead.
        return spinUntil(
            [this] {
                const P phase = flow.state().phase;
                return phase == P::connected || phase == P::degraded || phase == P::failed;
            },
            limit);
    }
    [[nodiscard]] ConnectStepState step(Id id) const {
        for (const auto &s : flow.state().steps)
            if (s.id == id) return s;
        return {};
    }

    ControllerFixture f;
    LoopbackHttpServer server;
    int port = 0;
    std::shared_ptr<FileRegistry> registry;
    plugins::Proxy proxy;
    std::shared_ptr<MemoryForceStore> store = std::make_shared<MemoryForceStore>();
    // The flow the controller's starts show in.
    ConnectFlow &flow = f.flowPort->flow();
    SchedulerHint hint;
    SchedulerSelection selection{hint, [] { return false; }, {}};
    std::unique_ptr<SmartSelectEngine> smartSelect;
    std::unique_ptr<ConnectFlowServices> services;
};

// Reading leaves the queue as it is, so a test can poll with this and then fetch the same events
// again. An event with no "e" key is skipped.
std::vector<Json> pendingOf(ControllerFixture &f, const char *name) {
    std::vector<Json> out;
    for (const Json &e : f.global->pendingTelemetry())
        if (e.value("e", "") == name) out.push_back(e);
    return out;
}

}  // namespace

TEST(FlowHost, SystemProxyRoundsFollowTheNodeAndTheDownload) {
    struct Case {
        const char *name;
        const char *behaviour;
        const char *probePath;
        bool https;
        P phase;
        S reach;
        S data;
        std::optional<ConnectFailReason> dataReason;
    };
    // A working delay test with a poor download ends degraded, while a node that fails both ends
    // failed. The /hang row relies on the limits: the overall 1500 ms runs out before the 2 s
    // response allowance, so the cause is inconclusive and not a frozen stream.
    const Case cases[] = {
        {"healthy", "ok", "/data", false, P::connected, S::ok, S::ok, std::nullopt},
        {"healthy over TLS", "ok", "/data", true, P::connected, S::ok, S::ok, std::nullopt},
        {"frozen node", "frozen:8000", "/data", false, P::degraded, S::ok, S::warn, ConnectFailReason::dataFrozen},
        {"download never answers", "ok", "/hang", false, P::degraded, S::ok, S::warn,
         ConnectFailReason::dataInconclusive},
        {"dead node", "dead", "/data", false, P::failed, S::fail, S::fail, ConnectFailReason::nodeUnreachable},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FlowRigOptions o;
        o.nodes = Json{{"N", c.behaviour}};
        o.probePath = c.probePath;
        o.https = c.https;
        FlowRig rig(o);
        rig.start();
        ASSERT_TRUE(rig.settled());
        EXPECT_EQ(rig.flow.state().phase, c.phase);
        EXPECT_EQ(rig.step(Id::core).status, S::ok);
        EXPECT_EQ(rig.step(Id::proxyApply).status, S::ok);
        EXPECT_EQ(rig.step(Id::proxyApply).detail, u"127.0.0.1:"_s + QString::number(rig.port));
        EXPECT_EQ(rig.step(Id::nodeReach).status, c.reach);
        EXPECT_EQ(rig.step(Id::dataFlow).status, c.data);
        EXPECT_EQ(rig.step(Id::dataFlow).reason, c.dataReason);
        if (c.reach == S::ok) {
            EXPECT_TRUE(rig.step(Id::nodeReach).detail.startsWith(u"N · "_s));
        }
        if (c.data == S::ok) {
            // Sizes and times vary by run, so only the shape is checked: 16KB · 120ms would match,
            // a part without digits would not.
            EXPECT_TRUE(QRegularExpression(u"^\\d+KB · \\d+ms$"_s).match(rig.step(Id::dataFlow).detail).hasMatch())
                << rig.step(Id::dataFlow).detail.toStdString();
        }
        EXPECT_EQ(*FlowRig::proxyStarts(), 0) << "the proxy was in place";
    }
}

TEST(FlowHost, AMissingSystemProxyIsReclaimedUnlessTheClientStopsFirst) {
    for (const bool stopDuringWait : {false, true}) {
        SCOPED_TRACE(stopDuringWait ? "stopped" : "running");
        FlowRigOptions o;
        o.proxyApplied = false;
        FlowRig rig(o);
        rig.start();
        // Going on only once the step is seen running puts the stop inside the first 1 s wait,
        // before a reclaim is due.
        ASSERT_TRUE(spinUntil([&] { return rig.step(Id::proxyApply).status == S::running; }));
        if (stopDuringWait) {
            rig.stop();
            // Once the round is dropped its wait is over: no reclaim can follow.
            ASSERT_TRUE(spinUntil([&] { return rig.f.logged(u" dropped: stopped or replaced"_s); }, 5s));
            EXPECT_EQ(*FlowRig::proxyStarts(), 0);
            EXPECT_EQ(rig.flow.state().phase, P::idle);
            continue;
        }
        ASSERT_TRUE(rig.settled());
        // One reclaim is made and accepted, yet the step fails: the counting platform writes
        // nothing, so the registry still holds ProxyEnable 0 when the second wait ends.
        EXPECT_EQ(*FlowRig::proxyStarts(), 1);
        EXPECT_EQ(rig.step(Id::proxyApply).status, S::fail);
        EXPECT_EQ(rig.step(Id::proxyApply).repair, ConnectRepair::reapplyProxy);
    }
}

// No interfaces are given, so the adapter tries find nothing in either round. The first failure
// restarts the engine; the second must not, or the client would go on restarting it without end.
TEST(FlowHost, AMissingTunAdapterRestartsTheEngineOnceAndMarksTheNextRound) {
    FlowRigOptions o;
    o.tun = true;
    FlowRig rig(o);
    rig.f.serviceControl.state = ServiceQuery{true, true};  // the helper runs
    rig.start();
    ASSERT_TRUE(spinUntil([&] { return rig.step(Id::adapterUp).status == S::fail; }, 20s));
    EXPECT_EQ(rig.step(Id::adapterUp).repair, ConnectRepair::reconnect);
    EXPECT_TRUE(rig.services->manager().coreRestartedThisSession());
    // The restart brings the engine back; the round after it carries the repair.
    ASSERT_TRUE(spinUntil([&] { return rig.flow.state().autoRepaired; }, 30s));
    ASSERT_TRUE(spinUntil([&] { return rig.step(Id::adapterUp).status == S::fail; }, 20s));
    EXPECT_EQ(rig.step(Id::adapterAuth).status, S::ok);
    // The trace holds the rig's own start plus the restart, hence 2; a second restart would make
    // it 3.
    EXPECT_EQ(rig.f.traced(u"initClash"_s).size(), 2) << "one restart in the session";
}

TEST(FlowHost, ATunRouteThatDoesNotTakeOverRestartsTheEngineOnce) {
    FlowRigOptions o;
    o.tun = true;
    // With the adapter present, the adapter step passes and shows its address, so the restart has
    // to come from comparing the two downloads.
    o.interfaces = {InterfaceInfo{u"Pelko VPN Tunnel"_s, {QHostAddress(u"198.18.0.1"_s)}}};
    // Only the engine knows the name: the direct download fails, the mixed port's works.
    o.probeHost = u"origin.standin"_s;
    FlowRig rig(o);
    rig.f.serviceControl.state = ServiceQuery{true, true};
    rig.start();
    // Waits on the restart mark, not on a phase, so that the steps read next are those of the
    // round that found the fault, before the restarted engine begins a new one.
    ASSERT_TRUE(spinUntil([&] { return rig.services->manager().coreRestartedThisSession(); }, 20s));
    EXPECT_EQ(rig.step(Id::adapterUp).status, S::ok);
    EXPECT_EQ(rig.step(Id::adapterUp).detail, u"198.18.0.1"_s);
    EXPECT_EQ(rig.step(Id::nodeReach).status, S::ok);
    EXPECT_TRUE(rig.f.logged(u"TUN route not taking over (mixed OK, direct dead)"_s));
    ASSERT_TRUE(spinUntil([&] { return rig.flow.state().autoRepaired; }, 30s));
    EXPECT_TRUE(spinUntil([&] { return rig.f.traced(u"initClash"_s).size() == 2; }, 20s)) << "one restart";
    // The restart runs on by itself past the engine's set-up (it applies the
    // profile again): the rig may only go once it has ended.
    EXPECT_TRUE(spinUntil([&] { return !rig.f.logLines().filter(u"restartCore done"_s).isEmpty(); }, 20s));
}

TEST(FlowHost, ALogicalNodeFailsOverToItsSiblingEntryOnTheEngine) {
    FakeFlowSmart smart;
    FlowRigOptions o;
    o.profile = R"(mode: rule
proxies:
  - {name: "__wr:hy2:12:hk-a", type: ss, server: 192.0.2.1, port: 1, cipher: aes-128-gcm, password: x}
  - {name: "__wr:hy2:12:hk-b", type: ss, server: 192.0.2.2, port: 1, cipher: aes-128-gcm, password: x}
proxy-groups:
  - {name: "Proxy", type: select, proxies: [HK]}
  - {name: "HK", type: select, proxies: ["__wr:hy2:12:hk-a", "__wr:hy2:12:hk-b"]}
rules:
  - MATCH,Proxy
)";
    // hk-a is the first entry of the HK group and so its initial choice; hk-b isn't listed here
    // and answers. With hk-a already tried, the first candidate the fake selection offers is hk-b.
    o.nodes = Json{{"__wr:hy2:12:hk-a", "dead"}};
    o.smartSwitch = true;
    o.smart = &smart;
    FlowRig rig(o);
    rig.start();
    ASSERT_TRUE(spinUntil([&] { return rig.flow.state().phase == P::connected; }, 20s));
    EXPECT_EQ(rig.f.engineSelection(u"HK"_s), u"__wr:hy2:12:hk-b"_s);
    EXPECT_EQ(rig.services->manager().routeHops(), 1);
    EXPECT_TRUE(rig.services->manager().routeTried().contains(u"__wr:hy2:12:hk-a"_s));
    EXPECT_TRUE(rig.step(Id::nodeReach).detail.startsWith(u"HK · "_s));
    std::vector<Json> switches;
    for (const Json &e : rig.f.global->pendingTelemetry())
        if (e.value("e", "") == "route_switch") switches.push_back(e);
    ASSERT_EQ(switches.size(), 1u);
    // Comparing the dumped text fixes the key order as well as the values. Entry names appear
    // without the prefix they have in the profile, and verified is false because the fake
    // selection measures nothing before it picks.
    EXPECT_EQ(switches[0].dump(), R"({"e":"route_switch","node":"HK","route_from":"hk-a","route_to":"hk-b",)"
                                  R"("reason":"unreachable","hop":1,"verified":false})");
}

TEST(FlowHost, AForcedNodeRoundOnTheEngineThenItsCarryAndRevoke) {
    FakeFlowSmart smart;
    FlowRigOptions o;
    o.profile = R"(mode: rule
proxies:
  - {name: "D", type: ss, server: 192.0.2.4, port: 1, cipher: aes-128-gcm, password: x}
  - {name: "A", type: ss, server: 192.0.2.1, port: 1, cipher: aes-128-gcm, password: x}
  - {name: "B", type: ss, server: 192.0.2.2, port: 1, cipher: aes-128-gcm, password: x}
  - {name: "C", type: ss, server: 192.0.2.3, port: 1, cipher: aes-128-gcm, password: x}
proxy-groups:
  - {name: "Proxy", type: select, proxies: [D, A, B, C]}
rules:
  - MATCH,Proxy
)";
    // D leads the group and is where the rig starts. The first directive lists A, B and C; the
    // first two fail their probes, so C is the one the force should land on.
    o.nodes = Json{{"A", "dead"}, {"B", "dead"}};
    o.smart = &smart;
    FlowRig rig(o);
    // Set after the rig because it measures through the rig's own engine. The coroutine reads rig
    // through the closure stored in smart.probeTask, so that member mustn't be replaced while a
    // probe is out.
    smart.probeTask = [&rig](QString node) -> QCoro::Task<NodeProbeVerdict> {
        const Delay d = co_await rig.f.ctl().core().getDelay(rig.services->engine().testUrl(), node);
        const bool ok = d.value.value_or(0) > 0;
        co_return NodeProbeVerdict{ok, ok ? QString() : u"probe_failed"_s, ok ? GwLayer::none : GwLayer::proxy};
    };
    Heartbeat::Deps beat;
    rig.services->bindHeartbeat(beat);
    ASSERT_TRUE(beat.owners.ingestNodeForce && beat.probe && beat.owners.networkScope);
    EXPECT_TRUE(beat.owners.networkScope().is_null()) << "no observation token yet";

    beat.owners.ingestNodeForce(Json::parse(R"({"node_force":{"v":1,"id":"f1","nodes":["A","B","C"]}})"));
    rig.start();
    ASSERT_TRUE(spinUntil([&] { return rig.f.engineSelection(u"Proxy"_s) == u"C"_s; }, 20s));
    NodeForceState &force = rig.services->force();
    EXPECT_TRUE(force.inCooldown(u"f1"_s, u"A"_s));
    EXPECT_TRUE(force.inCooldown(u"f1"_s, u"B"_s));
    EXPECT_FALSE(force.inCooldown(u"f1"_s, u"C"_s));
    ASSERT_TRUE(force.restore());
    EXPECT_EQ(force.restore()->group, u"Proxy"_s);
    EXPECT_EQ(force.restore()->prev, u"D"_s);
    ASSERT_TRUE(spinUntil([&] { return rig.flow.state().phase == P::connected; }, 20s));

    // Replaced by another directive for the same node: the restore is carried.
    beat.owners.ingestNodeForce(Json::parse(R"({"node_force":{"v":1,"id":"f2","nodes":["C"]}})"));
    EXPECT_TRUE(force.restore());
    // Revoked: the selection before the force comes back on the engine.
    beat.owners.ingestNodeForce(Json::object());
    // A heartbeat without node_force is what revokes. Had f2 recorded C, the node selected when it
    // arrived, as the one to return to, this wait would run out.
    ASSERT_TRUE(spinUntil([&] { return rig.f.engineSelection(u"Proxy"_s) == u"D"_s; }, 20s));
    EXPECT_FALSE(force.restore());
    QStringList results;
    for (const Json &e : rig.f.global->pendingTelemetry())
        if (e.value("e", "") == "node_force") results.append(QString::fromStdString(e.value("result", "")));
    // f1 gives applied and, when f2 replaces it, the first released; the revoke gives the second.
    // f2 adds no applied of its own: C was already selected when it came.
    EXPECT_EQ(results, (QStringList{u"applied"_s, u"released"_s, u"released"_s}));
}

TEST(FlowHost, AnEngineThatGoesAwayMidRoundLeavesNoResultAndNoCoolDown) {
    auto stored = std::make_shared<MemoryStateStore>();
    TestOutbox reports(stored);
    FakeFlowSmart smart;
    Completer<bool> answer;
    smart.probeTask = [&answer](QString) -> QCoro::Task<NodeProbeVerdict> {
        co_await answer;  // the forced node's probe is still out when the engine goes
        co_return NodeProbeVerdict{true, {}, GwLayer::none};
    };
    FlowRigOptions o;
    o.smart = &smart;
    o.reports = &reports.outbox;
    FlowRig rig(o);
    rig.services->force().ingestHeartbeat(Json::parse(R"({"node_force":{"v":1,"id":"f3","nodes":["M"]}})"));
    rig.start();
    ASSERT_TRUE(spinUntil([&] { return rig.f.logged(u"step=probe_start id=\"f3\""_s); }, 20s));
    // The engine dies; the link reports it gone and the program's listener
    // of engine events marks it disconnected.
    CoreManagerHost listener(rig.f.ctl(), [] { return false; });
    runDetached(rig.f.ctl().core().crash());
    ASSERT_TRUE(spinUntil([&] { return rig.f.c().app.coreStatusProvider.value() == CoreStatus::disconnected; }, 5s));
    // Turns the event loop so that the flow can take in the disconnect before the late pass
    // arrives; completing answer at once could race with it.
    spinFor(200ms);
    answer.complete(true);  // a pass that comes too late to act on
    EXPECT_TRUE(spinUntil([&] { return stored->steps().contains(u"conn_start"_s); }));
    // The late pass found the round gone: the probe round ended stale, nothing was switched.
    EXPECT_TRUE(spinUntil([&] { return rig.f.logged(u"step=probe_end id=\"f3\""_s); }));
    EXPECT_TRUE(spinUntil([&] { return rig.f.logged(u" stale=1"_s); }));
    EXPECT_FALSE(rig.f.logged(u"step=switch_start"_s));
    // M didn't fail its probe and its round was dropped, so neither a cool-down nor a node_force
    // result may be left to count against it later.
    EXPECT_FALSE(rig.services->force().inCooldown(u"f3"_s, u"M"_s));
    for (const Json &e : rig.f.global->pendingTelemetry()) EXPECT_NE(e.value("e", ""), "node_force");
    EXPECT_TRUE(rig.f.traced(u"changeProxy"_s).isEmpty());
}

TEST(FlowHost, ASmartSwitchHandsTheRoundToTheNodeItSwitchedTo) {
    auto stored = std::make_shared<MemoryStateStore>();
    stored->ints.insert(ClientReportOutbox::kSampleKey, 100);  // keep successful steps too
    TestOutbox reports(stored);
    FlowRigOptions o;
    // N is first in the group and dead; M has no entry and so answers. The real selection engine
    // is used here and not the fake, so M is probed before the switch.
    o.nodes = Json{{"N", "dead"}};
    o.smartSwitch = true;
    o.smartSelect = true;
    o.reports = &reports.outbox;
    FlowRig rig(o);
    std::vector<ConnectFlowState> states;
    // The switch shows for part of a round only, so polling could miss it. Recording each change
    // keeps the short-lived states for the checks below.
    QObject::connect(&rig.flow, &ConnectFlow::stateChanged, [&] { states.push_back(rig.flow.state()); });
    rig.start();
    ASSERT_TRUE(spinUntil([&] { return !pendingOf(rig.f, "conn_result").empty(); }, 30s));
    EXPECT_EQ(rig.f.engineSelection(u"Proxy"_s), u"M"_s);

    // The round on N was taken over, not failed: one result, for M, carrying the switch.
    const auto results = pendingOf(rig.f, "conn_result");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].value("ok", false), true);
    EXPECT_EQ(results[0].value("sw", false), true);
    EXPECT_EQ(results[0].value("node", ""), "M");
    for (const auto &s : states) EXPECT_NE(s.phase, P::failed);
    const auto shown =
        std::find_if(states.begin(), states.end(), [](const ConnectFlowState &s) { return s.switching.has_value(); });
    ASSERT_NE(shown, states.end());
    EXPECT_EQ(shown->switching->from, u"N"_s);
    EXPECT_EQ(shown->switching->to, u"M"_s);
    EXPECT_EQ(shown->phase, P::checking);

    const auto switches = pendingOf(rig.f, "smart_switch");
    ASSERT_EQ(switches.size(), 1u);
    // Unlike the route_switch event, where the hop is between entries of one logical node, this
    // one names two nodes, and verified is true since M was measured first.
    EXPECT_EQ(
        switches[0].dump(),
        R"({"e":"smart_switch","from":"N","to":"M","reason":"unreachable","hop":1,"auto":false,"verified":true})");
    // The absence of conn_failed means something only once the round's closing report is stored,
    // so conn_done is awaited first.
    ASSERT_TRUE(spinUntil([&] { return stored->steps().contains(u"conn_done"_s); }));
    const QStringList steps = stored->steps();
    EXPECT_TRUE(steps.contains(u"node_switch"_s)) << steps.join(u',').toStdString();
    EXPECT_FALSE(steps.contains(u"conn_failed"_s)) << steps.join(u',').toStdString();
}
