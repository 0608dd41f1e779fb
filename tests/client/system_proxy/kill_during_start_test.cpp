// A client killed with SIGKILL at a random moment of its start, then started
// again: however the start was cut, the system proxy must not be left on a
// port nobody listens on. The crash guard and the restart's first "stopped"
// both let go of the client's own claim. PELKO_KILL_RUNS sets the number of
// runs (10 by default).

#include "platform/file_registry.h"
#include "platform/system_proxy_registry.h"
#include "support/child_process.h"
#include "support/free_port.h"
#include "support/temp_home.h"
#include "support/wait_until.h"
#include "support/tree_path.h"

#include <gtest/gtest.h>

#include <QtGlobal>

#include <csignal>
#include <cstdio>
#include <random>
#include <thread>

using namespace std::chrono_literals;
using pelko::testing::ChildProcess;

namespace {

const char *kProfile = R"(
mode: rule
proxies:
  - {name: "A", type: ss, server: 192.0.2.1, port: 1, cipher: aes-128-gcm, password: x}
proxy-groups:
  - {name: "Main", type: select, proxies: [A]}
rules:
  - MATCH,Main
)";

bool listening(int port) { return pelko::testing::waitForPort(std::uint16_t(port), 200ms); }

TEST(KillDuringStart, TheSystemProxyNeverStaysOnADeadPort) {
    const int runs =
        qEnvironmentVariableIntValue("PELKO_KILL_RUNS") > 0 ? qEnvironmentVariableIntValue("PELKO_KILL_RUNS") : 10;
    std::mt19937 random(std::random_device{}());
    int stranded = 0;
    int connectedBeforeKill = 0;
    for (int run = 0; run < runs; ++run) {
        pelko::testing::TempHome home;  // the registry lives in its configuration folder
        const int port = pelko::testing::freeLoopbackPort();
        (void)home.dir().write("engine/config.yaml", "mixed-port: " + std::to_string(port) + kProfile);
        // The port opens 300 ms after the listeners start, so the start spends
        // a while in its most delicate stretch: listeners on, proxy not yet set.
        const auto control = home.dir().write("engine/control.json", R"({"listener": "late:300"})");
        const std::string engineHome = (home.path() / "engine").string();
        const std::chrono::milliseconds killAt(std::uniform_int_distribution<int>(0, 500)(random));

        ChildProcess client;
        pelko::testing::ChildOptions options;
        options.env.push_back("PELKO_STANDIN_CONTROL=" + control.string());
        ASSERT_TRUE(client.start(pelko::testing::treePath(PROXY_CLIENT_STUB),
                                 {std::to_string(port), pelko::testing::treePath(PELKO_CLIENT_GUARD),
                                  pelko::testing::treePath(ENGINE_PATH), engineHome},
                                 options))
            << client.error();
        std::this_thread::sleep_for(killAt);  // the random moment is the point of this test
        const bool connected = client.stdoutText().find("proxy connected") != std::string::npos;
        client.sendSignal(SIGKILL);
        (void)client.waitForExit(5s);
        connectedBeforeKill += connected ? 1 : 0;

        ChildProcess restarted;
        ASSERT_TRUE(restarted.start(pelko::testing::treePath(PROXY_CLIENT_STUB),
                                    {std::to_string(port), pelko::testing::treePath(PELKO_CLIENT_GUARD), "--stopped"}));
        ASSERT_TRUE(restarted.waitForStdout("proxy stopped", 10s)) << restarted.stdoutText();
        restarted.terminate();

        FileRegistry registry(FileRegistry::defaultPath());
        const auto now = readInternetSettings(registry);
        ASSERT_TRUE(now.ok());
        const bool onOurPort = now->enable() == 1 && now->server() == SystemProxyRegistry::serverFor(port);
        if (onOurPort && !listening(port)) ++stranded;
    }
    std::printf("kill during start: %d runs, %d connected before the kill, %d left on a dead port\n", runs,
                connectedBeforeKill, stranded);
    EXPECT_EQ(stranded, 0);
}

}  // namespace
