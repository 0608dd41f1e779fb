// The link end to end with the stand-in engine: as the client's own child,
// and started by the real helper service after its digest check.

#include "common/common_print.h"
#include "core/core_event_manager.h"
#include "core/core_service.h"
#include "helper_fixture.h"
#include "support/event_loop.h"
#include "support/fake_clock.h"
#include "support/free_port.h"
#include "support/temp_home.h"
#include "support/qt_tree_path.h"

#include <QCoroTask>
#include <QDir>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Completes a config whose first line, the mixed port, is written by the test. The leading newline
// of the raw literal ends that line, so it has to stay. Main lists A first, which lets a selection
// of B be told apart from the default, and B carries the mark that goes with the failed delay test
// below.
const char *profileTail = R"(
mode: rule
log-level: info
proxies:
  - {name: "A", type: ss, server: 192.0.2.1, port: 1, cipher: aes-128-gcm, password: x}
  - {name: "B", type: ss, server: 192.0.2.2, port: 1, cipher: aes-128-gcm, password: x, x-standin: dead}
proxy-groups:
  - {name: "Main", type: select, proxies: [A, B]}
rules:
  - MATCH,Main
)";

// Collects crash messages for as long as it lives. The manager is a process-wide singleton that is
// handed `this`, so the destructor has to deregister before the object goes away.
struct Crashes final : CoreEventListener {
    Crashes() { CoreEventManager::instance().addListener(this); }
    ~Crashes() override { CoreEventManager::instance().removeListener(this); }
    void onLog(const Log &) override {}
    void onDelay(const Delay &) override {}
    void onRequest(const TrackerInfo &) override {}
    void onLoaded(const QString &) override {}
    void onCrash(const QString &m) override { messages.push_back(m); }
    QStringList messages;
};

CoreServiceOptions engineOptions(quint16 helperPort = 1) {
    CoreServiceOptions o;
    o.corePath = pelko::testing::qTreePath(ENGINE_PATH);
    o.helperPort = helperPort;
    return o;
}

// Runs an event loop until the task finishes, so replies from the engine are handled meanwhile. It
// does not suit a test that has to move a fake clock while the task is pending; such a test keeps
// the task itself.
template <class T>
T await(QCoro::Task<T> task) {
    return QCoro::waitFor(std::move(task));
}

TEST(CoreEngine, EveryTypedOperationAgainstTheStandIn) {
    pelko::testing::TempDir dir;
    const QString home = QString::fromStdString(dir.path().string());
    CoreService service(engineOptions());
    ASSERT_TRUE(await(service.start())) << "the stand-in did not connect";
    EXPECT_TRUE(service.hasOwnChild());
    EXPECT_TRUE(service.isConnected());

    // Asked before and after init, so the second answer proves that init changed the engine's
    // state.
    EXPECT_FALSE(await(service.isInit()));
    EXPECT_TRUE(await(service.init(InitParams{home, 1})));
    EXPECT_TRUE(await(service.isInit()));
    EXPECT_TRUE(await(service.forceGc()));

    const QString yaml = home + QStringLiteral("/config.yaml");
    const int mixedPort = pelko::testing::freeLoopbackPort();
    (void)dir.write("config.yaml", "mixed-port: " + std::to_string(mixedPort) + profileTail);
    // An empty string means success and any other text is the error; the setup, selection, update
    // and delete calls below follow the same convention.
    EXPECT_EQ(await(service.validateConfig(yaml)), QString());
    EXPECT_NE(await(service.validateConfig(home + QStringLiteral("/missing.yaml"))), QString());
    const auto config = await(service.getConfig(yaml));
    ASSERT_TRUE(config);
    EXPECT_TRUE((*config).contains("rule"));
    EXPECT_TRUE(await(service.getConfig(home + QStringLiteral("/missing.yaml"))).isError());

    // Asks for B in Main at setup. As A comes first in the group, finding B under "now" below
    // shows that the passed selection was applied.
    EXPECT_EQ(await(service.setupConfig(
                  SetupParams{{{QStringLiteral("Main"), QStringLiteral("B")}}, QStringLiteral("http://127.0.0.1:1/")})),
              QString());
    const ProxiesData proxies = await(service.getProxies());
    ASSERT_TRUE(proxies.proxies.contains(QStringLiteral("Main")));
    EXPECT_EQ(proxies.proxies.value(QStringLiteral("Main"))["now"], "B");
    EXPECT_TRUE(proxies.all.contains(QStringLiteral("Main")));
    EXPECT_EQ(await(service.changeProxy(ChangeProxyParams{QStringLiteral("Main"), QStringLiteral("A")})), QString());
    EXPECT_EQ(await(service.getProxies()).proxies.value(QStringLiteral("Main"))["now"], "A");

    UpdateParams update;
    update.mode = Mode::global;
    update.mixedPort = mixedPort;
    EXPECT_EQ(await(service.updateConfig(update)), QString());

    // Both values of the flag are sent, as the answer must have the same shape either way.
    for (bool only : {true, false}) {
        EXPECT_TRUE(Json::parse(await(service.getTraffic(only)).toStdString()).contains("up"));
        EXPECT_TRUE(Json::parse(await(service.getTotalTraffic(only)).toStdString()).contains("down"));
    }
    service.resetTraffic();

    const auto delay = Delay::fromJson(Json::parse(
        await(service.asyncTestDelay(QStringLiteral("http://127.0.0.1:1/"), QStringLiteral("B"))).toStdString()));
    EXPECT_EQ(delay.name, QStringLiteral("B"));
    // A negative value stands for a failed test. value_or(0) makes a missing value fail the check
    // too, since 0 is not below 0.
    EXPECT_LT(delay.value.value_or(0), 0);
    const auto probe = Json::parse(
        await(service.asyncProbeData(QStringLiteral("http://127.0.0.1:1/"), QStringLiteral("B"))).toStdString());
    EXPECT_EQ(probe["ok"], false);

    EXPECT_TRUE(Json::parse(await(service.getConnections()).toStdString()).contains("connections"));
    EXPECT_TRUE(await(service.closeConnections()));
    EXPECT_TRUE(await(service.resetConnections()));
    (void)await(service.closeConnection(QStringLiteral("no-such-id")));  // a bool either way; not stuck

    EXPECT_TRUE(Json::parse(await(service.getExternalProviders()).toStdString()).is_array());
    EXPECT_EQ(await(service.getExternalProvider(QStringLiteral("none"))), QString());
    EXPECT_EQ(await(service.updateGeoData(UpdateGeoDataParams{QStringLiteral("geoip"), QStringLiteral("GEOIP")})),
              QString());
    // Unlike the lookup above, which answers an unknown provider with an empty string, updating or
    // loading one must return an error text.
    EXPECT_NE(await(service.updateExternalProvider(QStringLiteral("none"))), QString());
    EXPECT_NE(await(service.sideLoadExternalProvider(QStringLiteral("x"), QStringLiteral("none"))), QString());
    service.startLog();
    service.stopLog();

    EXPECT_TRUE(await(service.startListener()));
    EXPECT_TRUE(await(service.stopListener()));
    bool isNumber = false;
    // The answer is text. toLongLong gives 0 when it cannot parse, which fails here already, and
    // isNumber then tells a bad text from a real zero.
    EXPECT_GT(await(service.getMemory()).toLongLong(&isNumber), 0);
    EXPECT_TRUE(isNumber);
    const auto policy = await(service.schedulerPolicy(Json::object({{"op", "status"}})));
    EXPECT_TRUE(policy);

    (void)dir.write("junk.txt", "x");
    EXPECT_EQ(await(service.deleteFile(home + QStringLiteral("/junk.txt"))), QString());
    EXPECT_FALSE(QFile::exists(home + QStringLiteral("/junk.txt")));

    // crash: answered, then the engine dies; its socket's end is "socket done".
    Crashes crashes;
    // The listener above is registered before this call, so the event cannot arrive unheard.
    EXPECT_TRUE(await(service.crash()));
    EXPECT_TRUE(spinUntil([&] { return crashes.messages.contains(QStringLiteral("socket done")); }, 10s));
    // Shutting down must still succeed with the engine already dead, and must leave no child
    // behind.
    EXPECT_TRUE(await(service.shutdown(true)));
    EXPECT_FALSE(service.hasOwnChild());
}

TEST(CoreEngine, StartFailsAtOnceWhenTheChildExitsBeforeConnecting) {
    pelko::testing::TempDir dir;
    const auto script = dir.write(
        "engine.sh", "#!/bin/sh\necho to-stdout\nprintf 'to-stderr-\\344\\270\\255\\n' >&2\nsleep 0.3\nexit 3\n");
    // Filled by the callback below, which holds a reference to it and keeps only logs of warning
    // level.
    QStringList warnings;
    const auto capture = [&warnings](const Log &l) {
        if (l.logLevel == LogLevel::warning) warnings.push_back(l.payload);
    };
    // Attached before the service starts, so that nothing the script writes early on is missed.
    CommonPrint::instance().attach(LogListTarget{capture, capture});
    // The script is run directly as the engine, so it needs the owner's execute permission before
    // start().
    QFile::setPermissions(QString::fromStdString(script.string()), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    auto o = engineOptions();
    o.corePath = QString::fromStdString(script.string());
    CoreService service(o);
    const auto r = await(service.start());
    // The script ends with code 3 without ever connecting; the exact message below shows that this
    // code reaches the caller.
    ASSERT_FALSE(r);
    // Ended by the child's exit, not by the connect limit, however slow the machine.
    EXPECT_EQ(r.message, QStringLiteral("engine exited before connecting, code 3"));
    EXPECT_FALSE(service.hasOwnChild());
    // Puts in callbacks that ignore everything, because the earlier ones refer to `warnings`, a
    // local of this test.
    CommonPrint::instance().attach(LogListTarget{[](const Log &) {}, [](const Log &) {}});
    // Standard error is logged as a warning, decoded as UTF-8; standard output is not.
    EXPECT_TRUE(warnings.join(u'|').contains(QStringLiteral("to-stderr-中"))) << warnings.join(u'|').toStdString();
    EXPECT_FALSE(warnings.join(u'|').contains(QStringLiteral("to-stdout")));
}

TEST(CoreEngine, StartGivesUpAfterTheConnectLimitAndKillsTheChild) {
    pelko::testing::TempDir dir;
    const auto pidFile = dir / "pid";
    // $$ is the shell's process id, and exec replaces the shell with sleep under that same id.
    // Without exec the file would name the shell, while sleep would run as a separate process.
    const auto script = dir.write("engine.sh", "#!/bin/sh\necho $$ > " + pidFile.string() + "\nexec sleep 60\n");
    QFile::setPermissions(QString::fromStdString(script.string()), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Declared before the service, so it is in place when start() sets its limit and is destroyed
    // after the service.
    pelko::testing::FakeClock clock;
    auto o = engineOptions();
    o.corePath = QString::fromStdString(script.string());
    CoreService service(o);
    // Kept as a task and not awaited: it runs up to its first suspension, and the clock can then
    // be moved by hand.
    auto start = service.start();
    int pid = 0;
    // The script runs in real time, whatever the fake clock shows. The file may not exist yet or
    // may still be empty; in both cases the extraction fails and the loop tries again.
    ASSERT_TRUE(spinUntil([&] {
        std::ifstream in(pidFile);
        return bool(in >> pid);
    }));
    // One millisecond short of the limit. 19,999 ms must leave the start pending, and the 1 ms
    // that follows makes 20,000 and ends it, so the two steps fix the limit from both sides.
    clock.advance(19'999ms);
    drainEvents();
    EXPECT_FALSE(start.isReady());
    clock.advance(1ms);
    ASSERT_TRUE(spinUntil([&] { return start.isReady(); }));
    EXPECT_FALSE(QCoro::waitFor(start));
    EXPECT_FALSE(service.hasOwnChild());
    // Signal 0 delivers nothing and only asks whether the process id exists. A zombie still counts
    // as existing, so a failing call means the child was killed and also reaped.
    EXPECT_TRUE(spinUntil([&] { return ::kill(pid, 0) != 0; }, 5s)) << "the child still runs";
}

// Destroying the link must not stall the UI thread on the engine's end: the
// engine is killed at once and the event loop reaps it afterwards, so neither
// a running engine nor a zombie stays behind.
TEST(CoreEngine, DestroyingTheLinkKillsItsChildWithoutWaitingAndTheLoopReapsIt) {
    pelko::testing::TempDir dir;
    const auto pidFile = dir / "pid";
    // A wrapper that records its id and then becomes the real engine through exec, so the id in
    // the file is the engine's own. "$@" hands on the arguments the link passes, which the engine
    // needs to connect back, and the quotes keep paths with spaces whole.
    const auto script = dir.write("engine.sh", "#!/bin/sh\necho $$ > '" + pidFile.string() + "'\nexec '" +
                                                   pelko::testing::treePath(ENGINE_PATH) + "' \"$@\"\n");
    QFile::setPermissions(QString::fromStdString(script.string()), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    auto o = engineOptions();
    o.corePath = QString::fromStdString(script.string());
    pid_t pid = 0;
    {
        // Lives in its own block so that the destructor runs at the closing brace, while the
        // checks after it can still use the pid.
        CoreService service(o);
        ASSERT_TRUE(await(service.start()));
        ASSERT_TRUE(service.hasOwnChild());
        std::ifstream in(pidFile);
        // No polling is needed: the script writes the id before it becomes the engine, and start()
        // has returned only after the engine connected.
        ASSERT_TRUE(bool(in >> pid));
    }
    // Still there (at least as a zombie): the destructor did not wait for it.
    EXPECT_EQ(::kill(pid, 0), 0) << "the destructor waited for the engine to end";
    // spinUntil keeps the event loop turning, and it is there that the killed child is reaped and
    // its id disappears.
    EXPECT_TRUE(spinUntil([&] { return ::kill(pid, 0) != 0; }, 5s)) << "the engine was not killed and reaped";
}

TEST(CoreEngine, HelperServiceStartsTheEngineWhenItsDigestMatches) {
    if (::geteuid() != 0) GTEST_SKIP() << "the helper accepts /start only from root or PelkoClient";
    // Declared before the service, so the helper outlives the link that talks to it.
    pelko::helper::testing::HelperUnderManager helper{pelko::testing::treePath(HELPER_SERVICE_PATH)};
    ASSERT_TRUE(helper.start());
    CoreService service(engineOptions(helper.port()));
    ASSERT_TRUE(await(service.start()));
    // Tells the two ways of starting apart, since the link works the same once connected.
    EXPECT_FALSE(service.hasOwnChild());  // the helper's child, not ours
    EXPECT_TRUE(await(service.waitAttached()));
    EXPECT_TRUE(await(service.forceGc()));
    EXPECT_TRUE(await(service.shutdown(true)));  // POSTs /stop
}

TEST(CoreEngine, HelperDigestMismatchStartsOwnChild) {
    pelko::helper::testing::HelperUnderManager helper{pelko::testing::treePath(HELPER_SERVICE_PATH)};
    ASSERT_TRUE(helper.start());
    // A real helper listens at this port, so falling back is tried with a helper present and not
    // merely for want of one.
    auto o = engineOptions(helper.port());
    // Replaces the expected digest with one that does not match the engine. The start must still
    // succeed, with the engine as the client's own child.
    o.expectedDigest = QString(64, u'0');
    CoreService service(o);
    ASSERT_TRUE(await(service.start()));
    EXPECT_TRUE(service.hasOwnChild());
    // Shows that the fallback gives a working link, not just a running process.
    EXPECT_TRUE(await(service.forceGc()));
    EXPECT_TRUE(await(service.shutdown(true)));
}

}  // namespace
