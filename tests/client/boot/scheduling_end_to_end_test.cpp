// Node scheduling from a heartbeat answer to a switched node, over the
// stand-in gateway and the stand-in engine as real processes: the server's
// policy excludes node A, the engine is told to block A under the digest of
// the configuration it runs, and a frozen current node is then moved to
// another node, never to A.

#include "boot_fixture.h"
#include "common/antiblock/gateway_neighbours.h"
#include "common/app_path.h"
#include "controller/connect_flow_services.h"
#include "controller/scheduler_services.h"
#include "controller/setup_controller_ext.h"
#include "manager/heartbeat/heartbeat_scheduler.h"
#include "manager/scheduler/scheduler_identity.h"
#include "manager/scheduler/scheduler_receipts.h"
#include "manager/scheduler/scheduler_runtime.h"
#include "manager/scheduler/network_observation.h"
#include "manager/scheduler/scheduler_selection.h"
#include "manager/scheduler/scheduler_session.h"
#include "manager/scheduler/scheduler_text.h"
#include "platform/file_registry.h"
#include "platform/system_proxy_registry.h"
#include "plugins/proxy/proxy.h"
#include "scheduler/scheduler_fixtures.h"
#include "support/event_loop.h"
#include "support/free_port.h"
#include "support/http_client.h"
#include "support/loopback_http_server.h"
#include "support/origin_server.h"

#include <QDateTime>
#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace schedfix;
using pelko::testing::HttpReply;
using pelko::testing::HttpRequestSeen;

namespace {

class QuietProxyPlatform final : public plugins::ProxyPlatform {
public:
    QCoro::Task<plugins::ProxyAnswer> startProxy(int, QList<QString>) override {
        co_return plugins::ProxyAnswer::success(true);
    }
    QCoro::Task<plugins::ProxyAnswer> stopProxy() override { co_return plugins::ProxyAnswer::success(true); }
};

class MemoryForceStore final : public NodeForceStore {
public:
    QCoro::Task<std::optional<QString>> read() override { co_return value; }
    QCoro::Task<> write(QString text) override {
        value = std::move(text);
        co_return;
    }
    QCoro::Task<> remove() override {
        value.reset();
        co_return;
    }
    std::optional<QString> value;
};

// Nodes A, B and C in one select group "Proxy" whose members, in this order,
// are `members`: the group starts on the first.
std::string threeNodes(const std::string &members) {
    return R"(proxies:
  - {name: "A", type: ss, server: 192.0.2.1, port: 1, cipher: aes-128-gcm, password: x}
  - {name: "B", type: ss, server: 192.0.2.2, port: 1, cipher: aes-128-gcm, password: x}
  - {name: "C", type: ss, server: 192.0.2.3, port: 1, cipher: aes-128-gcm, password: x}
proxy-groups:
  - {name: "Proxy", type: select, proxies: [)" +
           members + R"(]}
rules:
  - MATCH,Proxy
mode: rule
log-level: info
)";
}

// The subscription as the operator serves it: the identity header binding
// A, B and C to node ids 1, 2 and 3, sealed over the rest of the file.
std::string subscriptionWithManifest(const std::string &proxies) {
    const Json payload = {{"v", 2},
                          {"registry_revision", 1},
                          {"observed_at", 1700000000},
                          {"content_sha256", scheduler::sha256Hex(QByteArray::fromStdString(proxies)).toStdString()},
                          {"bindings", Json::array({{{"proxy", "A"}, {"node_id", hex32(1)}},
                                                    {{"proxy", "B"}, {"node_id", hex32(2)}},
                                                    {{"proxy", "C"}, {"node_id", hex32(3)}}})}};
    return SchedulerIdentityManifest::headerPrefix().toStdString() +
           QByteArray::fromStdString(payload.dump()).toBase64().toStdString() + "\n" + proxies;
}

// One heartbeat request as the heartbeat makes it: the scheduler's ticket, the
// call, and an accepted reply handed to the scheduler before anyone else.
GwOutcome<GwResult> beat(BootRig &rig, SchedulerServices &scheduler, const QString &context) {
    HeartbeatScheduler &side = scheduler.heartbeatSide();
    const SchedulerRequestTicket ticket = side.beginRequest(rig.ops->client.uid(), context);
    auto answer = rig.f.run(rig.ops->client.heartbeat({{"scheduler_context", context.toStdString()}}));
    if (answer.ok() && answer.value().code == 0)
        rig.f.run(side.acceptReply(answer.value().data.value_or(Json()), ticket));
    return answer;
}

// What the server answers a heartbeat with: this client's scope and an
// active policy that hard-excludes node 1 (A).
nlohmann::json excludingReply() {
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    Json policy = activePolicy(now, 0, "$context");
    policy["server_time"] = "$now";
    policy["nodes"] = Json::array({excludedNode(1), node(2), node(3)});
    const Json assignment = {
        {"v", 1}, {"revision", 1}, {"context", "$context"}, {"server_time", "$now"}, {"scope", scope()}};
    return nlohmann::json::parse(Json{{"scheduler_assignment", assignment}, {"scheduler_v2", policy}}.dump());
}

// The connect flow over the rig's controller with the program's smart switch,
// the system proxy pointing at the mixed port, and probes that download from
// `dataTarget`; quick limits, so a failing node is left within seconds.
struct SwitchingFlow {
    SwitchingFlow(ControllerFixture &f, SchedulerServices &scheduler, int port, const QString &dataTarget)
        : registry(std::make_shared<FileRegistry>(QString::fromStdString((f.home.path() / "registry.json").string()))) {
        const QString key = SystemProxyRegistry::internetSettingsKey();
        EXPECT_TRUE(registry->writeDword(key, u"ProxyEnable"_s, 1).ok());
        EXPECT_TRUE(registry->writeString(key, u"ProxyServer"_s, SystemProxyRegistry::serverFor(port)).ok());
        ConnectFlowDeps deps;
        deps.system.registry = registry;
        deps.system.proxy = &proxy;
        deps.system.interfaces = [] { return QList<InterfaceInfo>(); };
        deps.system.probeTargets = QList<QUrl>{QUrl(dataTarget)};
        deps.system.probeLimits.connect = 1s;
        deps.system.probeLimits.response = 1s;
        deps.system.probeLimits.chunkGap = 500ms;
        ConnectFlowOptions options;
        options.forceStore = std::make_shared<MemoryForceStore>();
        options.timing.proxyFirstWait = 1s;
        options.timing.proxyPoll = 100ms;
        options.timing.probeLimit = 1500ms;
        options.smartSelect = &scheduler.smartSelect();
        services = std::make_unique<ConnectFlowServices>(f.ctl(), *f.flowPort, std::move(deps), options);
    }

    std::shared_ptr<FileRegistry> registry;
    plugins::Proxy proxy;
    std::unique_ptr<ConnectFlowServices> services;
};

// A free mixed port, the delay tests' address and the smart switch on; the
// system proxy is left alone. Returns the port.
int useMixedPortAndSmartSwitch(ControllerFixture &f, const QString &testUrl) {
    plugins::ProxyPlatform::setInstance(std::make_unique<QuietProxyPlatform>());
    const int port = int(pelko::testing::freeLoopbackPort());
    f.c().config.patchClashConfigProvider.update([&](ClashConfig p) {
        p.mixedPort = port;
        return p;
    });
    f.c().config.appSettingProvider.update([&](AppSettingProps s) {
        s.testUrl = testUrl;
        s.smartSwitchNode = true;
        return s;
    });
    return port;
}

// The nodes the engine was told to change the group to, oldest first.
QStringList chosenNodes(const ControllerFixture &f) {
    QStringList chosen;
    for (const Json &change : f.traced(u"changeProxy"_s)) {
        const Json params = Json::parse(change.value("data", std::string()), nullptr, false);
        if (params.is_object()) chosen << QString::fromStdString(params.value("proxy-name", std::string()));
    }
    return chosen;
}

// The scheduler's install requests the engine received, oldest first.
QList<Json> installs(const ControllerFixture &f) {
    QList<Json> out;
    for (const Json &request : f.traced(u"schedulerPolicy"_s)) {
        Json op = Json::parse(request.value("data", std::string()), nullptr, false);
        if (op.is_object() && op.value("op", "") == "install") out << op;
    }
    return out;
}

TEST(SchedulingEndToEnd, AnExcludedNodeIsBlockedInTheEngineAndNeverSwitchedTo) {
    pelko::testing::LoopbackHttpServer server([](const HttpRequestSeen &req) {
        if (req.target.endsWith("/204")) return HttpReply::withStatus(204);
        return HttpReply::withStatus(206, QByteArray(20000, 'd'));
    });
    pelko::testing::TempDir receipts;
    SchedulerReceiptOutbox outbox(std::make_shared<PreferencesReceiptStorage>(
        QString::fromStdString((receipts.path() / "receipts.json").string())));
    SchedulerServices::Options options;
    options.downloadTargets = {QString::fromLatin1(server.base() + "/data")};
    options.reachTarget = QString::fromLatin1(server.base() + "/204");
    options.outbox = &outbox;
    BootRig rig({}, options);
    ControllerFixture &f = rig.f;
    SchedulerServices &scheduler = *f.scheduler;
    const int port = useMixedPortAndSmartSwitch(f, QString::fromLatin1(server.base() + "/204"));

    f.addProfile(1, subscriptionWithManifest(threeNodes("C, A, B")));
    ASSERT_TRUE(f.startEngine());
    f.run(SetupControllerExt::applyProfile(f.ctl(), true));
    ASSERT_TRUE(f.shared.schedulerIdentity.manifest()) << "the applied profile keeps its bindings";
    ASSERT_TRUE(f.run(f.ctl().core().startListener()));

    // The heartbeat carries the bound account's context; its answer brings the policy.
    rig.ops->signInAsGuest();
    rig.gw.configure({{"heartbeatReply", excludingReply()}, {"ackReceipts", true}});
    const QString context = rig.ops->client.schedulerContext();
    const auto answer = beat(rig, scheduler, context);
    ASSERT_TRUE(answer.ok());
    ASSERT_EQ(answer.value().code, 0);

    ASSERT_TRUE(f.drive([&] { return !installs(f).isEmpty() && scheduler.runtime().status() == u"installed"_s; }))
        << "status " << scheduler.runtime().status().toStdString();
    QFile written(AppPath::instance().configFilePath());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(installs(f).first().at("blocked"), Json::array({"A"}));
    EXPECT_EQ(QString::fromStdString(installs(f).first().at("config_sha256")), scheduler::sha256Hex(written.readAll()));
    EXPECT_TRUE(scheduler.selection().isHardExcluded(u"A"_s));
    EXPECT_FALSE(scheduler.selection().isHardExcluded(u"B"_s));

    // The current node C stalls after a few bytes: the flow moves the session on.
    f.control(Json{{"nodes", {{"C", "frozen:8000"}}}});
    ConnectFlow &flow = f.flowPort->flow();
    SwitchingFlow switching(f, scheduler, port, QString::fromLatin1(server.base() + "/data"));

    f.c().app.runTimeProvider.set(1);
    ASSERT_TRUE(f.drive(
        [&] { return f.engineSelection(u"Proxy"_s) == u"B"_s && flow.state().phase == ConnectFlowPhase::connected; },
        60s))
        << "selection " << f.engineSelection(u"Proxy"_s).value_or(u"none"_s).toStdString();
    const QStringList chosen = chosenNodes(f);
    EXPECT_TRUE(chosen.contains(u"B"_s)) << chosen.join(u',').toStdString();
    EXPECT_FALSE(chosen.contains(u"A"_s)) << chosen.join(u',').toStdString();
    EXPECT_TRUE(f.logged(u"[smart-switch] auto-switching to \"B\""_s));

    // The delivery's receipts wait for the next heartbeat: received, then applied.
    QStringList stages;
    for (const Json &receipt : f.run(outbox.pending()))
        stages << QString::fromStdString(receipt.value("stage", std::string()));
    EXPECT_EQ(stages, (QStringList{u"received"_s, u"applied"_s}));
    f.c().app.runTimeProvider.set(std::nullopt);
    // Probes still out through the engine end with it, while their engine still exists.
    f.run(f.core->destroy());
}

// The status of a page fetched through the mixed port, as a browser behind
// the system proxy fetches it; 0 when no answer came.
int pageStatus(int mixedPort, const pelko::testing::OriginServer &origin) {
    const auto port = std::uint16_t(mixedPort);
    const std::string host = "Host: 127.0.0.1:" + std::to_string(origin.port());
    const auto reply = pelko::testing::httpExchange(
        port, pelko::testing::buildRequest("GET", origin.url("/hello"), port, {host}, {}, false), 5s);
    return reply ? reply->status : 0;
}

struct ExclusionCase {
    const char *name;
    // The policy reaches the client before the first apply, and the guest
    // session is renewed in between (as the account's user-info read renews
    // a guest without an e-mail); otherwise it arrives while the connection
    // is up on A.
    bool beforeApply;
};

void PrintTo(const ExclusionCase &c, std::ostream *os) { *os << c.name; }

class ExclusionOfTheNodeInUse : public ::testing::TestWithParam<ExclusionCase> {};

// The server's policy excludes A, the node the group starts on: the engine
// gets the install with no further heartbeat, the connection leaves A and
// pages load through the mixed port again.
TEST_P(ExclusionOfTheNodeInUse, ReachesTheEngineAtOnceAndTheConnectionLeavesTheNode) {
    const ExclusionCase &c = GetParam();
    pelko::testing::OriginServer origin;
    const QString data = QString::fromStdString(origin.url("/bytes/40000"));
    pelko::testing::TempDir receipts;
    SchedulerReceiptOutbox outbox(std::make_shared<PreferencesReceiptStorage>(
        QString::fromStdString((receipts.path() / "receipts.json").string())));
    SchedulerServices::Options options;
    options.downloadTargets = {data};
    options.reachTarget = QString::fromStdString(origin.url("/hello"));
    options.outbox = &outbox;
    BootRig rig({}, options);
    ControllerFixture &f = rig.f;
    SchedulerServices &scheduler = *f.scheduler;
    // The session is the process's: no account, and so no policy, as at a fresh start.
    scheduler.session().bindAccount(0);
    const int port = useMixedPortAndSmartSwitch(f, QString::fromStdString(origin.url("/hello")));
    // The group starts on A, the node the server's policy excludes.
    f.addProfile(1, subscriptionWithManifest(threeNodes("A, B, C")));
    ASSERT_TRUE(f.startEngine());
    rig.ops->signInAsGuest();
    rig.gw.configure({{"heartbeatReply", excludingReply()}, {"ackReceipts", true}});

    ConnectFlow &flow = f.flowPort->flow();
    std::optional<SwitchingFlow> switching;
    const auto connect = [&] {
        ASSERT_TRUE(f.run(f.ctl().core().startListener()));
        switching.emplace(f, scheduler, port, data);
        f.c().app.runTimeProvider.set(1);
    };
    if (c.beforeApply) {
        ASSERT_TRUE(beat(rig, scheduler, rig.ops->client.schedulerContext()).ok());
        ASSERT_TRUE(scheduler.session().activePolicy());
        ASSERT_TRUE(f.run(rig.ops->client.guest()).ok());
        (void)rig.ops->client.schedulerContext();
        f.run(SetupControllerExt::applyProfile(f.ctl(), true));
        connect();
    } else {
        f.run(SetupControllerExt::applyProfile(f.ctl(), true));
        connect();
        ASSERT_TRUE(f.drive([&] { return flow.state().phase == ConnectFlowPhase::connected; }, 30s));
        ASSERT_EQ(f.engineSelection(u"Proxy"_s), u"A"_s);
        ASSERT_EQ(pageStatus(port, origin), 200);
        ASSERT_TRUE(beat(rig, scheduler, rig.ops->client.schedulerContext()).ok());
    }
    const int beats = rig.requestsTo("/heartbeat");

    ASSERT_TRUE(f.drive([&] { return scheduler.runtime().status() == u"installed"_s; }))
        << "status " << scheduler.runtime().status().toStdString();
    ASSERT_FALSE(installs(f).isEmpty());
    EXPECT_EQ(installs(f).last().at("blocked"), Json::array({"A"}));
    ASSERT_TRUE(f.drive(
        [&] {
            const auto node = f.engineSelection(u"Proxy"_s);
            return node && *node != u"A"_s && flow.state().phase == ConnectFlowPhase::connected;
        },
        60s))
        << "selection " << f.engineSelection(u"Proxy"_s).value_or(u"none"_s).toStdString() << ", phase "
        << pelko::enumName(flow.state().phase).toStdString();
    EXPECT_TRUE(f.logged(u"[smart-switch] auto-switching to"_s));
    EXPECT_EQ(pageStatus(port, origin), 200);
    EXPECT_EQ(rig.requestsTo("/heartbeat"), beats) << "no further heartbeat was needed";

    f.c().app.runTimeProvider.set(std::nullopt);
    switching.reset();
    f.run(f.core->destroy());
}

INSTANTIATE_TEST_SUITE_P(SchedulingEndToEnd, ExclusionOfTheNodeInUse,
                         ::testing::Values(ExclusionCase{"PolicyBeforeTheFirstApply", true},
                                           ExclusionCase{"PolicyWhileConnectedOnTheNode", false}),
                         [](const auto &info) { return std::string(info.param.name); });

// A network change and a sign-out, as the program's gateway client makes them,
// reach the scheduler session: a new context each time; the server's
// authority survives the network change and ends with the account.
TEST(SchedulingEndToEnd, ANetworkChangeAndASignOutRenewTheSchedulerContext) {
    pelko::testing::TempDir receipts;
    SchedulerReceiptOutbox outbox(std::make_shared<PreferencesReceiptStorage>(
        QString::fromStdString((receipts.path() / "receipts.json").string())));
    SchedulerServices::Options options;
    options.outbox = &outbox;
    BootRig rig({}, options);
    SchedulerServices &scheduler = *rig.f.scheduler;
    SchedulerSession &session = scheduler.session();
    rig.ops->signInAsGuest();
    rig.gw.configure({{"heartbeatReply", excludingReply()}});
    const QString signedIn = rig.ops->client.schedulerContext();
    ASSERT_TRUE(beat(rig, scheduler, signedIn).ok());
    ASSERT_TRUE(session.activePolicy()) << "the answer's policy was taken";

    rig.ops->client.rotateRegionNetworkEpoch();
    const QString rotated = session.schedulerContext();
    EXPECT_NE(rotated, signedIn);
    EXPECT_EQ(networkObservation().boundContext(), rotated);
    EXPECT_FALSE(session.activePolicy());
    EXPECT_TRUE(session.hasV2Authority());

    rig.f.run(rig.ops->client.logout());
    EXPECT_NE(session.schedulerContext(), rotated);
    EXPECT_FALSE(session.hasV2Authority());
    // Bound to no account: binding 0 again changes nothing.
    const QString signedOut = session.schedulerContext();
    EXPECT_EQ(schedulerContextFor(rig.ops->client.neighbours(), 0), signedOut);
}

}  // namespace
