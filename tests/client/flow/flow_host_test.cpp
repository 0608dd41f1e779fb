// The connect flow wired to the real controller: the stand-in engine as a
// child process with its mixed port, loopback download and delay targets, the
// registry stand-in in a temporary home, and the system-proxy channel counted.

#include "../controller/controller_fixture.h"
#include "controller/connect_flow_services.h"
#include "controller/setup_controller_ext.h"
#include "fake_flow_host.h"
#include "platform/file_registry.h"
#include "platform/system_proxy_registry.h"
#include "plugins/proxy/proxy.h"
#include "support/free_port.h"
#include "support/loopback_http_server.h"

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

struct FlowRigOptions {
    Json nodes = Json::object();
    bool tun = false;
    bool proxyApplied = true;
    QList<InterfaceInfo> interfaces;
    const char *probePath = "/data";
    // The download's host name; none: 127.0.0.1.
    std::optional<QString> probeHost;
};

// The application with its connect flow, stopped until start() is called.
struct FlowRig {
    explicit FlowRig(FlowRigOptions o)
        : f(ControllerFixtureOptions::engineControl(
              Json{{"nodes", o.nodes}, {"hosts", {{"origin.standin", "127.0.0.1"}}}})),
          server([](const HttpRequestSeen &req) {
              if (req.target.endsWith("/204")) return HttpReply::withStatus(204);
              if (req.target.endsWith("/hang")) return HttpReply::hang();
              return HttpReply::withStatus(206, QByteArray(20000, 'd'));
          }) {
        static const bool platformSet = [] {
            plugins::ProxyPlatform::setInstance(std::make_unique<CountingProxyPlatform>(proxyStarts()));
            return true;
        }();
        (void)platformSet;
        *proxyStarts() = 0;
        port = int(pelko::testing::freeLoopbackPort());
        f.c().config.patchClashConfigProvider.update([&](ClashConfig p) {
            p.mixedPort = port;
            p.tun.enable = o.tun;
            return p;
        });
        f.c().config.appSettingProvider.update([&](AppSettingProps s) {
            s.testUrl = QString::fromLatin1(server.base() + "/204");
            s.smartSwitchNode = false;
            return s;
        });
        f.addProfile(1, profileOf("rule"));
        EXPECT_TRUE(f.startEngine());
        f.run(SetupControllerExt::applyProfile(f.ctl(), true));
        EXPECT_TRUE(f.run(f.ctl().core().startListener()));

        registry = std::make_shared<FileRegistry>(QString::fromStdString((f.home.path() / "registry.json").string()));
        setProxyApplied(o.proxyApplied);

        ConnectFlowHostDeps deps;
        deps.controller = &f.ctl();
        deps.registry = registry;
        deps.proxy = &proxy;
        deps.interfaces = [list = o.interfaces] { return list; };
        QUrl target(QString::fromLatin1(server.base() + o.probePath));
        if (o.probeHost) target.setHost(*o.probeHost);
        deps.probeTargets = QList<QUrl>{target};
        deps.probeLimits.connect = 1s;
        deps.probeLimits.response = 1s;
        deps.probeLimits.chunkGap = 500ms;
        ConnectFlowOptions options;
        options.forceStore = store;
        options.flow = &flow;
        options.timing.adapterTries = 3;
        options.timing.adapterGap = 100ms;
        options.timing.proxyFirstWait = 1s;
        options.timing.proxySecondWait = 500ms;
        options.timing.proxyPoll = 100ms;
        // Shorter than a target's connect and response allowances, longer than a stall.
        options.timing.probeLimit = 1500ms;
        services = std::make_unique<ConnectFlowServices>(std::move(deps), options);
    }

    static std::shared_ptr<int> proxyStarts() {
        static auto starts = std::make_shared<int>(0);
        return starts;
    }

    void setProxyApplied(bool applied) {
        const QString key = SystemProxyRegistry::internetSettingsKey();
        ASSERT_TRUE(registry->writeDword(key, u"ProxyEnable"_s, applied ? 1 : 0).ok());
        ASSERT_TRUE(registry->writeString(key, u"ProxyServer"_s, SystemProxyRegistry::serverFor(port)).ok());
    }
    void start() { f.c().app.runTimeProvider.set(1); }
    void stop() { f.c().app.runTimeProvider.set(std::nullopt); }
    // Waits until the flow has finished a round.
    bool settled(std::chrono::milliseconds limit = 20s) {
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
    ConnectFlow flow;
    std::unique_ptr<ConnectFlowServices> services;
};

}  // namespace

TEST(FlowHost, SystemProxyRoundsFollowTheNodeAndTheDownload) {
    struct Case {
        const char *name;
        const char *behaviour;
        const char *probePath;
        P phase;
        S reach;
        S data;
        std::optional<ConnectFailReason> dataReason;
    };
    const Case cases[] = {
        {"healthy", "ok", "/data", P::connected, S::ok, S::ok, std::nullopt},
        {"frozen node", "frozen:8000", "/data", P::degraded, S::ok, S::warn, ConnectFailReason::dataFrozen},
        {"download never answers", "ok", "/hang", P::degraded, S::ok, S::warn, ConnectFailReason::dataInconclusive},
        {"dead node", "dead", "/data", P::failed, S::fail, S::fail, ConnectFailReason::nodeUnreachable},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FlowRigOptions o;
        o.nodes = Json{{"N", c.behaviour}};
        o.probePath = c.probePath;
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
        ASSERT_TRUE(spinUntil([&] { return rig.step(Id::proxyApply).status == S::running; }));
        if (stopDuringWait) {
            rig.stop();
            spinFor(2s);
            EXPECT_EQ(*FlowRig::proxyStarts(), 0);
            EXPECT_EQ(rig.flow.state().phase, P::idle);
            continue;
        }
        ASSERT_TRUE(rig.settled());
        EXPECT_EQ(*FlowRig::proxyStarts(), 1);
        EXPECT_EQ(rig.step(Id::proxyApply).status, S::fail);
        EXPECT_EQ(rig.step(Id::proxyApply).repair, ConnectRepair::reapplyProxy);
    }
}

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
    EXPECT_EQ(rig.f.traced(u"initClash"_s).size(), 2) << "one restart in the session";
}

TEST(FlowHost, ATunRouteThatDoesNotTakeOverRestartsTheEngineOnce) {
    FlowRigOptions o;
    o.tun = true;
    o.interfaces = {InterfaceInfo{u"Pelko VPN Tunnel"_s, {QHostAddress(u"198.18.0.1"_s)}}};
    // Only the engine knows the name: the direct download fails, the mixed port's works.
    o.probeHost = u"origin.standin"_s;
    FlowRig rig(o);
    rig.f.serviceControl.state = ServiceQuery{true, true};
    rig.start();
    ASSERT_TRUE(spinUntil([&] { return rig.services->manager().coreRestartedThisSession(); }, 20s));
    EXPECT_EQ(rig.step(Id::adapterUp).status, S::ok);
    EXPECT_EQ(rig.step(Id::adapterUp).detail, u"198.18.0.1"_s);
    EXPECT_EQ(rig.step(Id::nodeReach).status, S::ok);
    EXPECT_TRUE(rig.f.logged(u"TUN route not taking over (mixed OK, direct dead)"_s));
    ASSERT_TRUE(spinUntil([&] { return rig.flow.state().autoRepaired; }, 30s));
    EXPECT_TRUE(spinUntil([&] { return rig.f.traced(u"initClash"_s).size() == 2; }, 20s)) << "one restart";
}
