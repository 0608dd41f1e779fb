// The facade end to end with the stand-in engine as a real child process:
// initialisation, set-up from a config.yaml, groups and selection, delay
// tests and probes, traffic and connections, providers and validation.

#include "common/app_path.h"
#include "common/common_print.h"
#include "core/core_controller.h"
#include "core/core_service.h"
#include "support/event_loop.h"
#include "support/fake_clock.h"
#include "support/free_port.h"
#include "support/origin_server.h"
#include "support/temp_home.h"
#include "support/qt_tree_path.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QTcpSocket>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Runs one long scenario through CoreController and CoreService, with an engine process on one
// side and a local OriginServer as the target of its traffic. The steps build on each other: the
// provider file and the config are written before setupConfig reads them, the proxy selected by
// hand later shows up in the connection's chain, and the listener starts before the tunnel
// connects. Tasks are awaited in a running event loop, in real time except for the silent node's
// delay test.
QString q(const std::string &s) { return QString::fromStdString(s); }

// Creates the folder first by cutting the path at its last slash: "/h/providers/pool.yaml" gives
// "/h/providers". A failed ASSERT leaves only this function, so the calling test is marked as
// failed but carries on.
void writeFile(const QString &path, const std::string &content) {
    QDir().mkpath(path.section(u'/', 0, -2));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content.data(), qint64(content.size()));
}

template <class T>
T take(QCoro::Task<T> task) {
    // waitFor spins a nested event loop until the task ends, which lets the engine's answers
    // arrive in the meantime.
    return QCoro::waitFor(std::move(task));
}

// Member order matters: the controller refers to the service and is declared after it, so it is
// destroyed first, and the temporary home outlives both.
class ControllerEngine : public ::testing::Test {
protected:
    ControllerEngine() {
        CoreServiceOptions o;
        o.corePath = pelko::testing::qTreePath(ENGINE_PATH);
        o.helperPort = 1;
        service = std::make_unique<CoreService>(o);
        CoreControllerOptions c;
        c.assetRoot = pelko::testing::qTreePath(PELKO_ASSET_ROOT);
        // Replaces the group builder with one that records its input and returns no groups, so the
        // test can judge what the controller passes in.
        c.buildGroups = [this](ComputeGroupsState state) -> QCoro::Task<QList<Group>> {
            lastGroupsInput = state;
            co_return QList<Group>{};
        };
        controller = std::make_unique<CoreController>(*service, c);
    }
    // destroy is asynchronous, so it is waited for here while the service and the home folder
    // still exist.
    ~ControllerEngine() override { QCoro::waitFor(controller->destroy()); }

    // The x-standin keys set how a node behaves: B fails to dial and S never answers, while A
    // works. The single MATCH rule sends all traffic to Main, so the proxy selected there carries
    // the tunnel. The provider path is relative to the home folder, where the test puts pool.yaml.
    std::string profile() const {
        return "mixed-port: " + std::to_string(mixedPort) + R"(
mode: rule
log-level: info
proxies:
  - {name: "A", type: ss, server: 192.0.2.1, port: 1, cipher: aes-128-gcm, password: x}
  - {name: "B", type: vmess, server: 192.0.2.2, port: 1, uuid: x, x-standin: dead}
  - {name: "S", type: ss, server: 192.0.2.3, port: 1, cipher: aes-128-gcm, password: x, x-standin: silent}
proxy-groups:
  - {name: "Main", type: select, proxies: [Auto, A, B, S]}
  - {name: "Auto", type: url-test, proxies: [B, A], url: ")" +
               origin.url("/hello") + R"("}
proxy-providers:
  pool: {type: file, path: ./providers/pool.yaml}
rules:
  - MATCH,Main
)";
    }

    pelko::testing::TempHome home;
    pelko::testing::OriginServer origin;
    // Picked once per fixture, since the profile and the tunnel must agree on it.
    int mixedPort = pelko::testing::freeLoopbackPort();
    std::unique_ptr<CoreService> service;
    std::unique_ptr<CoreController> controller;
    std::optional<ComputeGroupsState> lastGroupsInput;
};

TEST_F(ControllerEngine, FromInitialisationToConnections) {
    ASSERT_EQ(take(controller->preload()), Result<QString>::success(QString()));
    ASSERT_TRUE(controller->isCompleted());
    ASSERT_TRUE(take(controller->init(3)));
    EXPECT_TRUE(take(controller->isInit()));
    const QString homeDir = AppPath::instance().homeDirPath();
    EXPECT_TRUE(QFile::exists(homeDir + QStringLiteral("/GEOSITE.dat")));
    EXPECT_TRUE(QFile::exists(homeDir + QStringLiteral("/ruleset/refilter_ipsum.list")));

    // Two entries, which is the count expected of the provider later on.
    writeFile(homeDir + QStringLiteral("/providers/pool.yaml"), "proxies:\n  - {name: p1}\n  - {name: p2}\n");
    writeFile(AppPath::instance().configFilePath(), profile());
    // An empty string means success; the selection map starts Main on B rather than on its first
    // entry, Auto.
    ASSERT_EQ(take(controller->setupConfig(
                  SetupParams{{{QStringLiteral("Main"), QStringLiteral("B")}}, q(origin.url("/hello"))})),
              QString());

    // Groups: what the engine reported reaches the group builder whole.
    DelayMap delays;
    delays[QStringLiteral("u")][QStringLiteral("A")] = 5;
    (void)take(controller->getProxiesGroups(QStringLiteral("u"), delays,
                                            {{QStringLiteral("Main"), QStringLiteral("A")}}, ProxiesSortType::delay));
    // The returned groups are empty by design, so the checks go to the recorded input instead.
    ASSERT_TRUE(lastGroupsInput);
    EXPECT_EQ(lastGroupsInput->sortType, ProxiesSortType::delay);
    EXPECT_EQ(lastGroupsInput->delayMap, delays);
    EXPECT_EQ(lastGroupsInput->defaultTestUrl, QStringLiteral("u"));
    const auto &proxies = lastGroupsInput->proxiesData.proxies;
    ASSERT_TRUE(proxies.contains(QStringLiteral("GLOBAL")));
    const Json &global = proxies.value(QStringLiteral("GLOBAL"));
    EXPECT_EQ(global["type"], "Selector");
    for (const char *name : {"Main", "Auto", "A", "B", "S"})
        EXPECT_NE(std::find(global["all"].begin(), global["all"].end(), name), global["all"].end()) << name;
    for (const char *key : {"all", "now", "hidden", "testUrl", "icon"})
        EXPECT_TRUE(proxies.value(QStringLiteral("Main")).contains(key)) << key;

    // Selection: set up with B, changed to A, read back.
    EXPECT_EQ(take(controller->readSelectedProxy(QStringLiteral("Main"))), QStringLiteral("B"));
    // This choice has to last: the connection check below expects A in the chain.
    EXPECT_EQ(take(controller->changeProxy(ChangeProxyParams{QStringLiteral("Main"), QStringLiteral("A")})), QString());
    EXPECT_EQ(take(controller->readSelectedProxy(QStringLiteral("Main"))), QStringLiteral("A"));
    EXPECT_NE(take(controller->changeProxy(ChangeProxyParams{QStringLiteral("Main"), QStringLiteral("nope")})),
              QString());

    // Delay tests and probes per node behaviour.
    const Delay a = take(controller->getDelay(q(origin.url("/hello")), QStringLiteral("A")));
    ASSERT_TRUE(a.value);
    // Zero is allowed, as a round trip on the loopback can take less than a millisecond.
    EXPECT_GE(*a.value, 0);
    const Delay b = take(controller->getDelay(q(origin.url("/hello")), QStringLiteral("B")));
    // A failed test gives a negative delay. value_or(0) makes a missing value fail as well,
    // because 0 is not below 0.
    EXPECT_LT(b.value.value_or(0), 0);
    EXPECT_EQ(b.phase, QStringLiteral("dial"));
    const DataProbeResult flowed = take(controller->probeData(q(origin.url("/bytes/40000")), QStringLiteral("A")));
    EXPECT_TRUE(flowed.ok);
    // The origin offers 40000 bytes, but the probe may stop early; 16384 are enough here.
    EXPECT_GE(flowed.bytes, 16384);
    EXPECT_GE(flowed.ms, 0);
    const DataProbeResult dead = take(controller->probeData(q(origin.url("/bytes/40000")), QStringLiteral("B")));
    EXPECT_FALSE(dead.ok);
    EXPECT_EQ(dead.layer, GwLayer::tcp);
    EXPECT_FALSE(dead.errCode.isEmpty());
    {
        pelko::testing::FakeClock clock;  // the silent node's 6 s pass in no time
        auto silent = controller->getDelay(q(origin.url("/hello")), QStringLiteral("S"));
        // The clock may move only once the request is pending; moved earlier, the 6 s could pass
        // before the limit had begun to run. The surrounding block then ends the fake clock, and
        // the later steps run in real time again.
        ASSERT_TRUE(spinUntil([&] { return service->pendingCount() == 1; }));
        clock.advance(6s);
        const Delay s = take(std::move(silent));
        EXPECT_EQ(s.err, QStringLiteral("core_silent"));
        EXPECT_EQ(s.phase, QStringLiteral("core"));
    }

    // Traffic and connections through the mixed port.
    ASSERT_TRUE(take(controller->startListener()));
    QTcpSocket tunnel;
    tunnel.connectToHost(QStringLiteral("127.0.0.1"), quint16(mixedPort));
    ASSERT_TRUE(spinUntil([&] { return tunnel.state() == QAbstractSocket::ConnectedState; }));
    // The engine is used as an HTTP proxy: CONNECT opens a tunnel to the origin, and the plain GET
    // then travels inside it.
    tunnel.write(QByteArray("CONNECT 127.0.0.1:") + QByteArray::number(origin.port()) + " HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(spinUntil([&] { return tunnel.bytesAvailable() > 0; }));
    EXPECT_TRUE(tunnel.readAll().contains(" 200 "));
    tunnel.write("GET /bytes/5000 HTTP/1.1\r\nHost: x\r\n\r\n");
    QByteArray body;
    ASSERT_TRUE(spinUntil([&] {
        // Response headers are counted too, so 5000 can be reached slightly before the last byte
        // of the payload.
        body += tunnel.readAll();
        return body.size() >= 5000;
    }));
    // The tunnel socket is still open at this point, which is what keeps its connection in the
    // list.
    const auto connections = take(controller->getConnections());
    ASSERT_FALSE(connections.isEmpty());
    EXPECT_EQ(connections.front().chains.value(0), QStringLiteral("A"));
    const Traffic total = take(controller->getTotalTraffic(false));
    EXPECT_GT(total.down.toInt(), 0);
    (void)take(controller->getTraffic(true));  // a rate, possibly 0 within the first second
    // This returns no task to wait for, so its effect is observed from outside, as the client
    // socket being closed.
    controller->closeConnections();
    ASSERT_TRUE(spinUntil([&] { return tunnel.state() == QAbstractSocket::UnconnectedState; }, 5s));
    EXPECT_TRUE(take(controller->getConnections()).isEmpty());

    // Providers, validation, the profile reading, memory.
    const auto providers = take(controller->getExternalProviders());
    ASSERT_EQ(providers.size(), 1);
    EXPECT_EQ(providers.front().count, 2);
    const auto pool = take(controller->getExternalProvider(QStringLiteral("pool")));
    ASSERT_TRUE(pool);
    EXPECT_EQ(pool->vehicleType, QStringLiteral("File"));
    EXPECT_EQ(take(controller->getExternalProvider(QStringLiteral("none"))), std::nullopt);

    EXPECT_EQ(take(controller->validateConfigWithData(q(profile()))), QString());
    // The list and the map are left open, so the text is not valid YAML and a message must come
    // back.
    EXPECT_NE(take(controller->validateConfigWithData(QStringLiteral("proxies: [\n  - {name: \n"))), QString());

    // The file is stored under the text "42" and asked for by the number 42; 43 was never written
    // and must give an error.
    writeFile(AppPath::instance().getProfilePath(QStringLiteral("42")), profile());
    const auto config = take(controller->getConfig(42));
    ASSERT_TRUE(config) << config.message.toStdString();
    // The rules have to arrive under the key "rules", with no "rule" key beside it.
    EXPECT_FALSE(config.data->contains("rule"));
    EXPECT_EQ((*config.data)["rules"], Json::parse(R"(["MATCH,Main"])"));
    EXPECT_TRUE(take(controller->getConfig(43)).isError());
    EXPECT_GT(take(controller->getMemory()), 0);

    EXPECT_TRUE(take(controller->stopListener()));
    take(controller->shutdown(true));
    EXPECT_FALSE(controller->isCompleted());
}

}  // namespace
