/*
 * Checks the process and port helpers that other tests build on, using real /bin/sh children and
 * the real loopback interface. The process tests cover captured output, environment changes, time
 * limits and failed starts; the port tests cover which ports are picked and that nothing listens
 * there.
 */
#include "support/child_process.h"
#include "support/free_port.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <set>

using namespace std::chrono_literals;
using pelko::testing::ChildProcess;

TEST(ChildProcess, CapturesOutputAndExitCode) {
    ChildProcess p;
    ASSERT_TRUE(p.start("/bin/sh", {"-c", "echo out; echo err >&2; exit 3"}));
    const auto s = p.waitForExit(5s);
    ASSERT_TRUE(s.has_value());
    EXPECT_TRUE(s->exited);
    EXPECT_EQ(s->code, 3);
    EXPECT_EQ(p.stdoutText(), "out\n");
    EXPECT_EQ(p.stderrText(), "err\n");
}

TEST(ChildProcess, PassesEnvironmentAndRemovesNames) {
    ::setenv("PELKO_FIXTURE_DROP", "x", 1);
    ChildProcess p;
    pelko::testing::ChildOptions o;
    o.env = {"PELKO_FIXTURE_ADD=yes"};
    o.unsetEnv = {"PELKO_FIXTURE_DROP"};
    // The shell prints "gone" only if the variable is unset or empty, so the setenv above gives
    // the removal something to remove.
    ASSERT_TRUE(p.start("/bin/sh", {"-c", "echo \"$PELKO_FIXTURE_ADD-${PELKO_FIXTURE_DROP:-gone}\""}, o));
    ASSERT_TRUE(p.waitForExit(5s));
    EXPECT_EQ(p.stdoutText(), "yes-gone\n");
}

TEST(ChildProcess, WaitHasALimitAndTerminateEscalates) {
    ChildProcess p;
    // Ignores SIGTERM, so terminate must fall back to SIGKILL after the grace.
    ASSERT_TRUE(p.start("/bin/sh", {"-c", "trap '' TERM; echo ready; while :; do sleep 0.05; done"}));
    // The trap is set before "ready" is printed; without this wait, SIGTERM could arrive first and
    // end the shell.
    ASSERT_TRUE(p.waitForStdout("ready", 5s));
    EXPECT_FALSE(p.waitForExit(100ms).has_value());
    const auto s = p.terminate(200ms);
    EXPECT_FALSE(s.exited);
    EXPECT_EQ(s.signal, SIGKILL);
}

TEST(ChildProcess, MissingProgramIsAnErrorNotAChild) {
    ChildProcess p;
    EXPECT_FALSE(p.start("/nonexistent/program", {}));
    EXPECT_NE(p.error().find("No such file"), std::string::npos) << p.error();
}

TEST(FreePort, PortIsFreeSoNothingAnswersThere) {
    const auto port = pelko::testing::freeLoopbackPort();
    EXPECT_GT(port, 0);
    EXPECT_FALSE(pelko::testing::waitForPort(port, 50ms));
}

// A port the kernel may hand to any outgoing connection meanwhile is no port
// to promise a peer: picks stay below the ephemeral range, and do not repeat.
TEST(FreePort, PicksStayOutOfTheKernelsOwnRangeAndDoNotRepeat) {
    // The file holds the lowest and highest ephemeral port; with 32768 and 60999, picks from 1025
    // to 32767 pass.
    std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
    unsigned low = 0;
    unsigned high = 0;
    ASSERT_TRUE(range >> low >> high);
    std::set<std::uint16_t> seen;
    for (int i = 0; i < 20; ++i) {
        const auto port = pelko::testing::freeLoopbackPort();
        EXPECT_LT(port, low);
        EXPECT_GT(port, 1024);
        // insert() reports false in second when the port was already in the set, which exposes a
        // repeat.
        EXPECT_TRUE(seen.insert(port).second) << port;
    }
}
