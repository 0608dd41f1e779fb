// The service process and its manager: status report, controls, failures.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include "helper_fixture.h"
#include "support/child_process.h"
#include "support/free_port.h"
#include "support/tree_path.h"

namespace pelko::helper::testing {
namespace {

using pelko::testing::ChildOptions;
using pelko::testing::ChildProcess;
using pelko::testing::processAlive;

TEST(HelperService, ReportsRunningOnceStarted) {
    HelperUnderManager helper;
    ASSERT_TRUE(helper.start()) << helper.process().stderrText();
    const linux_host::ServiceStatus expected{0x10, 4, 1, 0, 0, 0, 0};
    EXPECT_EQ(helper.status(), expected);
    EXPECT_TRUE(pelko::testing::waitForPort(helper.port(), 5s));
}

TEST(HelperService, WithoutAManagerItSaysSoAndExitsWithOne) {
    ChildProcess p;
    ChildOptions options;
    options.unsetEnv = {linux_host::kControlEnv};
    ASSERT_TRUE(p.start(pelko::testing::treePath(HELPER_UNDER_TEST), {"ignored", "arguments"}, options));
    const auto status = p.waitForExit(5s);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, (pelko::testing::ExitStatus{true, 1, 0}));
    const std::string err = p.stderrText();
    EXPECT_TRUE(err.starts_with("Error: ")) << err;
    EXPECT_NE(err.find("(os error 2)"), std::string::npos) << err;
    EXPECT_TRUE(err.ends_with("\n"));
}

TEST(HelperService, ATakenPortEndsTheProcessAbnormallyAfterRunningWasReported) {
    const int holder = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(holder, 1), 0);
    ASSERT_EQ(::getsockname(holder, reinterpret_cast<sockaddr *>(&a), &len), 0);
    const auto port = ntohs(a.sin_port);

    HelperUnderManager helper;
    ASSERT_TRUE(helper.start(port));
    EXPECT_EQ(helper.status()->currentState, 4u);
    const auto status = helper.process().waitForExit(5s);
    ::close(holder);
    ASSERT_TRUE(status);
    EXPECT_FALSE(status->exited);
    EXPECT_EQ(status->signal, SIGABRT);
    EXPECT_NE(helper.process().stderrText().find("error binding to 127.0.0.1:" + std::to_string(port) +
                                                 ": Address already in use"),
              std::string::npos)
        << helper.process().stderrText();
}

TEST(HelperService, InterrogateIsAnsweredAndOtherCodesAreNotImplemented) {
    HelperUnderManager helper;
    ASSERT_TRUE(helper.start());
    EXPECT_EQ(helper.channel().control(4, 5s), 0u);
    for (const std::uint32_t code : {2u, 3u, 5u, 15u, 200u})
        EXPECT_EQ(helper.channel().control(code, 5s), 120u) << code;
    EXPECT_TRUE(helper.process().running());
    EXPECT_EQ(helper.request("GET", "/ping")->status, 200);
}

TEST(HelperService, StopEndsTheServiceAtOnceAndLeavesTheEngineRunning) {
    if (!isRoot()) GTEST_SKIP() << "needs root to call /start";
    HelperUnderManager helper;
    ASSERT_TRUE(helper.start());
    ASSERT_EQ(helper.startChild("7300")->body, "");
    ASSERT_TRUE(helper.waitForChild("7300"));
    const int engine = helper.childPids("7300").front();

    EXPECT_FALSE(helper.channel().control(1, 500ms));  // no answer: the process is gone
    const auto status = helper.process().waitForExit(2s);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, (pelko::testing::ExitStatus{true, 0, 0}));
    EXPECT_TRUE(processAlive(engine));
    ::kill(engine, SIGKILL);
    // The port is free again for the next start although the engine lives on.
    EXPECT_FALSE(pelko::testing::waitForPort(helper.port(), 200ms));
}

TEST(HelperService, ManagerProgramReportsAndStopsTheService) {
    ChildProcess host;
    const auto port = pelko::testing::freeLoopbackPort();
    ChildOptions options;
    options.env = {std::string(linux_host::kPortEnv) + "=" + std::to_string(port)};
    ASSERT_TRUE(host.start(pelko::testing::treePath(PELKO_SERVICE_HOST), {pelko::testing::treePath(HELPER_UNDER_TEST)},
                           options));
    ASSERT_TRUE(host.waitForStdout("reported: running (type 16, controls accepted 1", 10s)) << host.stdoutText();
    ASSERT_TRUE(pelko::testing::waitForPort(port, 10s));
    host.sendSignal(SIGTERM);
    const auto status = host.waitForExit(10s);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, (pelko::testing::ExitStatus{true, 0, 0}));
    EXPECT_NE(host.stdoutText().find("ended with exit code 0"), std::string::npos) << host.stdoutText();
}

}  // namespace
}  // namespace pelko::helper::testing
