// The crash guard: its arguments, and a connected client killed with SIGKILL:
// the guard puts back what the client replaced within 2 s, also after the
// client's port moved, and leaves alone a proxy the user set meanwhile.

#include "guard/crash_guard.h"
#include "proxy_fixture.h"
#include "support/child_process.h"
#include "support/temp_home.h"
#include "support/wait_until.h"
#include "support/tree_path.h"

#include <csignal>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using pelko::testing::ChildProcess;

namespace {

TEST(CrashGuard, Arguments) {
    struct Case {
        QStringList args;
        bool valid;
    };
    for (const Case &c :
         {Case{{u"--spawn"_s, u"1234"_s, u"7890"_s}, true}, Case{{u"1234"_s, u"7890"_s}, false},
          Case{{u"--spawn"_s, u"1"_s, u"7890"_s}, false}, Case{{u"--spawn"_s, u"x"_s, u"7890"_s}, false},
          Case{{u"--spawn"_s, u"1234"_s, u"0"_s}, false}, Case{{u"--spawn"_s, u"1234"_s, u"65536"_s}, false},
          Case{{u"--spawn"_s, u"1234"_s, u"7890"_s, u"x"_s}, false}}) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const auto target = parseGuardArguments(c.args);
        EXPECT_EQ(target.has_value(), c.valid);
        if (target) {
            EXPECT_EQ(target->pid, 1234);
            EXPECT_EQ(target->port, 7890);
        }
    }
}

// A client (the stub) connected on a port, with its crash guard running.
struct ConnectedClient {
    explicit ConnectedClient(int clientPort) : port(clientPort) {}

    void connect() {
        ASSERT_TRUE(client.start(pelko::testing::treePath(PROXY_CLIENT_STUB),
                                 {std::to_string(port), pelko::testing::treePath(PELKO_CLIENT_GUARD)},
                                 {{"PELKO_DESKTOP_PROXY=off"}, {}, {}, {}, {}}))
            << client.error();
        ASSERT_TRUE(client.waitForStdout("proxy connected", 10s)) << client.stdoutText() << client.stderrText();
        const std::string out = client.stdoutText();
        const auto at = out.find("guard ");
        ASSERT_NE(at, std::string::npos) << out;
        guardPid = std::stoi(out.substr(at + 6));
        ASSERT_TRUE(pelko::testing::processAlive(guardPid));
    }

    pelko::testing::TempHome home;  // the registry lives in its configuration folder
    FileRegistry registry{FileRegistry::defaultPath()};
    int port;
    ChildProcess client;
    pid_t guardPid = 0;

    InternetSettings now() const { return readInternetSettings(registry).value(); }
};

TEST(CrashGuard, AKilledClientsProxyIsPutBackWithinTwoSeconds) {
    ConnectedClient c(7890);
    const InternetSettings company{1u, u"proxy.corp.example:8080"_s, u"<local>"_s};
    const QString key = SystemProxyRegistry::internetSettingsKey();
    ASSERT_TRUE(c.registry
                    .writeValues({RegistryWrite{key, u"ProxyEnable"_s, 1u},
                                  RegistryWrite{key, u"ProxyServer"_s, *company.proxyServer},
                                  RegistryWrite{key, u"ProxyOverride"_s, *company.proxyOverride}})
                    .ok());
    c.connect();
    ASSERT_EQ(c.now().server(), u"127.0.0.1:7890"_s);
    c.client.sendSignal(SIGKILL);
    EXPECT_TRUE(pelko::testing::waitUntil([&] { return c.now() == company; }, 2s));
    EXPECT_TRUE(pelko::testing::waitForProcessGone(c.guardPid, 2s));
}

// The guard was told the first port; the client's port then moved (a port
// heal, a changed setting), and the guard lets go of the port in use.
TEST(CrashGuard, AfterThePortMovedTheGuardReleasesThePortInUse) {
    ConnectedClient c(7893);
    const InternetSettings company{1u, u"proxy.corp.example:8080"_s, u"<local>"_s};
    const QString key = SystemProxyRegistry::internetSettingsKey();
    ASSERT_TRUE(c.registry
                    .writeValues({RegistryWrite{key, u"ProxyEnable"_s, 1u},
                                  RegistryWrite{key, u"ProxyServer"_s, *company.proxyServer},
                                  RegistryWrite{key, u"ProxyOverride"_s, *company.proxyOverride}})
                    .ok());
    c.connect();
    // The client points the system at its new port, as its proxy channel does.
    ASSERT_TRUE(SystemProxyRegistry(c.registry).claim(7894, {}, c.client.pid()).ok());
    ASSERT_EQ(c.now().server(), u"127.0.0.1:7894"_s);
    c.client.sendSignal(SIGKILL);
    EXPECT_TRUE(pelko::testing::waitUntil([&] { return c.now() == company; }, 2s)) << c.now().server().toStdString();
    EXPECT_TRUE(pelko::testing::waitForProcessGone(c.guardPid, 2s));
}

TEST(CrashGuard, AProxyTheUserSetMeanwhileIsLeftAlone) {
    ConnectedClient c(7891);
    c.connect();
    const QString key = SystemProxyRegistry::internetSettingsKey();
    ASSERT_TRUE(c.registry.writeValues({RegistryWrite{key, u"ProxyServer"_s, u"10.0.0.1:3128"_s}}).ok());
    const InternetSettings user = c.now();
    c.client.sendSignal(SIGKILL);
    ASSERT_TRUE(pelko::testing::waitForProcessGone(c.guardPid, 2s));
    EXPECT_EQ(c.now(), user);
}

TEST(CrashGuard, AClientThatLetGoItselfLeavesTheGuardNothingToDo) {
    ConnectedClient c(7892);
    c.connect();
    SystemProxyRegistry proxy(c.registry);
    ASSERT_EQ(proxy.release().value(), ProxyRelease::restored);
    // The user points the system at the same port by hand later: not the client's.
    const QString key = SystemProxyRegistry::internetSettingsKey();
    ASSERT_TRUE(c.registry
                    .writeValues({RegistryWrite{key, u"ProxyEnable"_s, 1u},
                                  RegistryWrite{key, u"ProxyServer"_s, u"127.0.0.1:7892"_s}})
                    .ok());
    c.client.terminate();
    ASSERT_TRUE(pelko::testing::waitForProcessGone(c.guardPid, 2s));
    EXPECT_EQ(c.now().enable(), 1u);
}

}  // namespace
