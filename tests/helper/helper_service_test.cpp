// The service process and its manager: status report, controls, failures.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "helper_fixture.h"
#include "support/child_process.h"
#include "support/free_port.h"
#include "support/tree_path.h"

namespace pelko::helper::testing {
namespace {

using pelko::testing::ChildOptions;
using pelko::testing::ChildProcess;
using pelko::testing::processAlive;

// The status is compared once, whereas the port gets up to five seconds: running is reported
// before the service has bound its port, an order the taken-port case below shows as well.
TEST(HelperService, ReportsRunningOnceStarted) {
    HelperUnderManager helper;
    ASSERT_TRUE(helper.start()) << helper.process().stderrText();
    // The first three numbers are what the manager program prints in a later case as type 16,
    // running and controls accepted 1; the other four fields must stay zero.
    const linux_host::ServiceStatus expected{0x10, 4, 1, 0, 0, 0, 0};
    EXPECT_EQ(helper.status(), expected);
    EXPECT_TRUE(pelko::testing::waitForPort(helper.port(), 5s));
}

TEST(HelperService, WithoutAManagerItSaysSoAndExitsWithOne) {
    ChildProcess p;
    ChildOptions options;
    // Removed explicitly, so that a value set in the test's own environment cannot reach the
    // child.
    options.unsetEnv = {linux_host::kControlEnv};
    ASSERT_TRUE(p.start(pelko::testing::treePath(HELPER_UNDER_TEST), {"ignored", "arguments"}, options));
    const auto status = p.waitForExit(5s);
    ASSERT_TRUE(status);
    // It ended by itself with code 1 and no signal; an abort would show as exited being false.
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
    // The port in the address is still zero, so the kernel picks a free one. getsockname then
    // overwrites the address with the one really bound, and the port is read from there.
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(holder, 1), 0);
    ASSERT_EQ(::getsockname(holder, reinterpret_cast<sockaddr *>(&a), &len), 0);
    const auto port = ntohs(a.sin_port);

    HelperUnderManager helper;
    ASSERT_TRUE(helper.start(port));
    EXPECT_EQ(helper.status()->currentState, 4u);
    // The holder stays open until the process has ended; closing it sooner would free the port,
    // and the bind under test could succeed.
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
    // Code 1 is left out because it ends the service, as the next case shows. Each code here must
    // draw the answer 120, not silence.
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
    // Taken before the stop, so that the engine can still be checked and killed by its pid once
    // the service has gone.
    const int engine = helper.childPids("7300").front();

    EXPECT_FALSE(helper.channel().control(1, 500ms));  // no answer: the process is gone
    const auto status = helper.process().waitForExit(2s);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, (pelko::testing::ExitStatus{true, 0, 0}));
    // The engine has to survive the service, so the test must kill it itself or it would outlive
    // the run.
    EXPECT_TRUE(processAlive(engine));
    ::kill(engine, SIGKILL);
    // The port is free again for the next start although the engine lives on.
    EXPECT_FALSE(pelko::testing::waitForPort(helper.port(), 200ms));
}

TEST(HelperService, ManagerProgramReportsAndStopsTheService) {
    ChildProcess host;
    const auto port = pelko::testing::freeLoopbackPort();
    ChildOptions options;
    // The port travels in the environment, while the manager program's one argument is the path of
    // the service. Choosing the port up front tells the test where to wait.
    options.env = {std::string(linux_host::kPortEnv) + "=" + std::to_string(port)};
    ASSERT_TRUE(host.start(pelko::testing::treePath(PELKO_SERVICE_HOST), {pelko::testing::treePath(HELPER_UNDER_TEST)},
                           options));
    ASSERT_TRUE(host.waitForStdout("reported: running (type 16, controls accepted 1", 10s)) << host.stdoutText();
    ASSERT_TRUE(pelko::testing::waitForPort(port, 10s));
    // The signal goes to the manager, not to the service. The manager must then exit with 0 itself
    // and also have printed the service's own exit code.
    host.sendSignal(SIGTERM);
    const auto status = host.waitForExit(10s);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, (pelko::testing::ExitStatus{true, 0, 0}));
    EXPECT_NE(host.stdoutText().find("ended with exit code 0"), std::string::npos) << host.stdoutText();
}

// Processor time of a process so far (user and system), from /proc.
std::chrono::milliseconds cpuTime(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    // Read whole because the command name may itself hold blanks and parentheses: splitting from
    // the start could miscount the fields, whereas the last closing parenthesis is a sure anchor.
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Fields after the command's closing parenthesis; utime and stime are the 12th and 13th of them.
    std::istringstream rest(text.substr(text.rfind(')') + 2));
    std::string field;
    long long ticks = 0;
    // Fields 1 to 11 are read just to be passed over; 12 and 13 are summed.
    for (int i = 1; i <= 13 && rest >> field; ++i)
        if (i >= 12) ticks += std::stoll(field);
    // Multiplying before dividing keeps fractions of a second: 250 ticks at 100 per second give
    // 2500 ms, not 2000.
    return std::chrono::milliseconds(ticks * 1000 / ::sysconf(_SC_CLK_TCK));
}

// More idle connections than the service has descriptors: it neither spins on
// the accepts it cannot take nor stops answering.
TEST(HelperService, PingIsAnsweredDuringAFloodOfIdleConnections) {
    HelperUnderManager helper;
    {
        // The service gets the usual soft limit of 1024 descriptors; the test
        // keeps its own, since it holds the flood's ends.
        rlimit own{};
        ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &own), 0);
        if (own.rlim_max < 2048) GTEST_SKIP() << "the flood needs 2048 descriptors";
        rlimit lowered = own;
        lowered.rlim_cur = 1024;
        // A child inherits the limits in force when it is started, so the soft limit is lowered
        // just around start().
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
        // The result is kept and asserted after the limit has been raised again; asserting here
        // would leave the whole test process at 1024 on a failure.
        const bool started = helper.start();
        // At least 2048, so that the 1500 connections below fit beside the descriptors the test
        // already has open.
        own.rlim_cur = std::max<rlim_t>(own.rlim_cur, 2048);
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &own), 0);
        ASSERT_TRUE(started) << helper.process().stderrText();
    }
    ASSERT_TRUE(pelko::testing::waitForPort(helper.port(), 5s));

    std::vector<std::unique_ptr<pelko::testing::HttpConnection>> flood;
    // 1500 connections against a limit of 1024 leave at least 476 that the service cannot hold.
    // They stay open until the test ends, since the vector owns them.
    for (int i = 0; i < 1500; ++i) {
        flood.push_back(std::make_unique<pelko::testing::HttpConnection>());
        ASSERT_TRUE(flood.back()->connect(helper.port())) << i;
    }
    const auto before = cpuTime(helper.process().pid());
    const auto started = std::chrono::steady_clock::now();
    const auto ping =
        pelko::testing::httpExchange(helper.port(), pelko::testing::buildRequest("GET", "/ping", helper.port()), 3s);
    ASSERT_TRUE(ping);
    EXPECT_EQ(ping->status, 200);
    // A quick ping does not shorten the measurement: it runs to three seconds after the start. A
    // loop spinning on failed accepts would use up to about 3000 ms of processor time there, far
    // above the 1000 ms allowed.
    std::this_thread::sleep_until(started + 3s);
    // Taking the flood in costs a little; waiting on it costs nothing.
    EXPECT_LT(cpuTime(helper.process().pid()) - before, 1000ms);
}

}  // namespace
}  // namespace pelko::helper::testing
