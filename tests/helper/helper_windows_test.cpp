// The Windows build of the service, run by Wine's service manager as a real
// service: its entry and dispatcher, status report and control handler, process
// creation, the CNG digest and the Windows caller check.
#include <gtest/gtest.h>

#include <strings.h>

#include <filesystem>
#include <memory>
#include <tuple>

#include "helper_fixture.h"
#include "support/child_process.h"
#include "support/free_port.h"
#include "support/line_peer.h"
#include "support/wait_until.h"
#include "windows_service_fixture.h"

namespace pelko::helper::testing {
namespace {

using pelko::testing::LinePeer;
using pelko::testing::waitUntil;

constexpr const char *kWindowsText = "text/plain; charset=utf-8";

// One machine for all cases: creating a Wine prefix takes seconds. A case that
// stops the service leaves it to the next one to start it again.
class WindowsHelper : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        machine = std::make_unique<WindowsServiceMachine>();
        installError = machine->install();
    }
    static void TearDownTestSuite() { machine.reset(); }

    void SetUp() override {
        ASSERT_FALSE(installError) << *installError;
        const auto error = machine->ensureRunning();
        ASSERT_FALSE(error) << *error;
        digest = sha256Of(machine->child());
        ASSERT_EQ(digest.size(), 64u);
    }

    std::string refusal(const std::string &computed) const {
        return "The SHA256 hash of the program requesting execution is: " + computed +
               ". The helper program only allows execution of applications with the SHA256 hash: " + digest + ".";
    }

    // Starts the test child through the client, listening back on the peer.
    void startChild(LinePeer &peer) {
        ASSERT_EQ(machine->call(machine->client(), "POST", "/start",
                                WindowsServiceMachine::startBody(machine->child(), std::to_string(peer.port()))),
                  "200\n");
        ASSERT_TRUE(peer.accept(10s)) << "the child did not connect";
    }

    static inline std::unique_ptr<WindowsServiceMachine> machine;
    static inline std::optional<std::string> installError;
    std::string digest;
};

TEST_F(WindowsHelper, OutsideTheServiceManagerItSaysSoAndExitsWithOne) {
    const auto r = machine->wine().run({WinePrefix::windowsPath(machine->serviceProgram())});
    ASSERT_TRUE(r.status);
    EXPECT_EQ(*r.status, (pelko::testing::ExitStatus{true, 1, 0})) << r.err;
    EXPECT_TRUE(r.err.starts_with("Error: ")) << r.err;
    EXPECT_TRUE(r.err.ends_with("(os error 1063)\n")) << r.err;
}

TEST_F(WindowsHelper, PingAnswersTheDigestOfTheAcceptedProgram) {
    for (const char *target : {"/ping", "/ping/more?x=1"}) {
        const auto r = machine->request("GET", target);
        ASSERT_TRUE(r) << target;
        EXPECT_EQ(r->status, 200) << target;
        EXPECT_EQ(r->body, digest) << target;
        EXPECT_EQ(r->header("Content-Type"), kWindowsText) << target;
    }
}

TEST_F(WindowsHelper, EachRouteAnswersOnlyItsOwnMethod) {
    for (const auto &[method, target, own] : {std::tuple{"POST", "/ping", "GET"}, std::tuple{"GET", "/start", "POST"},
                                              std::tuple{"GET", "/stop", "POST"}, std::tuple{"POST", "/logs", "GET"}}) {
        const auto r = machine->request(method, target);
        ASSERT_TRUE(r) << method << ' ' << target;
        EXPECT_EQ(r->status, 405) << method << ' ' << target;
        EXPECT_EQ(r->header("Allow"), own) << method << ' ' << target;
    }
    // The client's own calls with a wrong method are refused before its check.
    EXPECT_EQ(machine->call(machine->client(), "GET", "/stop"), "405\n");
}

TEST_F(WindowsHelper, RequestsFromWebPagesAreRefused) {
    const std::string port = std::to_string(machine->port());
    const struct {
        const char *name;
        std::vector<std::string> headers;
        bool withHost;
    } cases[] = {
        {"an Origin header", {"Origin: http://example.com"}, true},
        {"a foreign Host", {"Host: attacker.example:" + port}, false},
        {"another port in Host", {"Host: 127.0.0.1:1"}, false},
    };
    for (const auto &c : cases) {
        const auto r = pelko::testing::httpExchange(
            machine->port(), pelko::testing::buildRequest("GET", "/ping", machine->port(), c.headers, {}, c.withHost),
            15s);
        ASSERT_TRUE(r) << c.name;
        EXPECT_EQ(r->status, 403) << c.name;
        EXPECT_EQ(r->body, "") << c.name;
    }
}

TEST_F(WindowsHelper, ABodyOverSixtyFourKibibytesIsRefused) {
    const auto r =
        machine->request("POST", "/start", {"Content-Type: application/json"}, std::string(64 * 1024 + 1, ' '));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400);
    EXPECT_TRUE(r->body.starts_with("Request body read error: ")) << r->body;
}

TEST_F(WindowsHelper, OnlyTheClientNextToTheServiceMayStartStopOrReadTheChild) {
    LinePeer peer;
    const std::string body = WindowsServiceMachine::startBody(machine->child(), std::to_string(peer.port()));
    const auto direct = machine->request("POST", "/start", {"Content-Type: application/json"}, body);
    ASSERT_TRUE(direct);
    EXPECT_EQ(direct->status, 403) << "a program of this machine outside Wine";
    EXPECT_EQ(machine->call(machine->otherProgram(), "POST", "/start", body), "403\n")
        << "another program next to the service";
    EXPECT_EQ(machine->call(machine->clientElsewhere(), "POST", "/start", body), "403\n")
        << "the client's name elsewhere";
    EXPECT_EQ(machine->call(machine->otherProgram(), "GET", "/logs"), "403\n");
    EXPECT_EQ(machine->call(machine->otherProgram(), "POST", "/stop"), "403\n");
    EXPECT_FALSE(peer.accept(500ms)) << "a refused start started the child";
}

TEST_F(WindowsHelper, TheClientStartsTheChildWithItsPortReadsItsLogsAndStopsIt) {
    LinePeer peer;
    startChild(peer);
    const std::string port = std::to_string(peer.port());
    EXPECT_EQ(peer.readLine(5s), "1") << "argument count";
    EXPECT_EQ(peer.readLine(5s), port);
    ASSERT_TRUE(peer.sendLine("ping"));
    EXPECT_EQ(peer.readLine(5s), "pong");

    // The ring spans the children of earlier cases; this child's lines come last.
    const std::string lines = "engine stand-in started\n\nlistening back to port " + port + "\n\nrunning from ";
    std::string logs;
    waitUntil(
        [&] {
            logs = machine->call(machine->client(), "GET", "/logs");
            return logs.find(lines) != std::string::npos;
        },
        10s);
    EXPECT_TRUE(logs.starts_with("200\n")) << logs;
    EXPECT_NE(logs.find(lines), std::string::npos) << logs;

    EXPECT_EQ(machine->call(machine->client(), "POST", "/stop"), "200\n");
    EXPECT_TRUE(peer.waitForClose(5s)) << "the child still runs after /stop";
}

TEST_F(WindowsHelper, AProgramWithOtherBytesIsNotStarted) {
    LinePeer peer;
    const std::string arg = std::to_string(peer.port());
    EXPECT_EQ(machine->call(machine->client(), "POST", "/start",
                            WindowsServiceMachine::startBody(machine->alteredChild(), arg)),
              "200\n" + refusal(sha256Of(machine->alteredChild())));
    EXPECT_EQ(machine->call(machine->client(), "POST", "/start",
                            WindowsServiceMachine::startBody(machine->serviceDir() / "missing.exe", arg)),
              "200\n" + refusal(""));
    EXPECT_FALSE(peer.accept(500ms)) << "a refused program was started";
}

// The child runs from the service's own copy of the program, in a new folder
// of the system's that only SYSTEM and administrators may open, not from the
// file the client named: nobody can change that copy between its digest and
// the process. The copy goes once the child has been stopped.
TEST_F(WindowsHelper, TheChildRunsFromTheServicesOwnCopy) {
    LinePeer peer;
    startChild(peer);
    ASSERT_EQ(peer.readLine(5s), "1");
    ASSERT_TRUE(peer.readLine(5s));
    const std::string marker = "running from ";
    std::string logs;
    waitUntil(
        [&] {
            logs = machine->call(machine->client(), "GET", "/logs");
            return logs.ends_with("\n") && logs.rfind(marker) != std::string::npos;
        },
        10s);
    const auto at = logs.rfind(marker);
    ASSERT_NE(at, std::string::npos) << logs;
    const std::string image = logs.substr(at + marker.size(), logs.size() - at - marker.size() - 1);
    const std::string folder = "C:\\windows\\Temp\\pelko-engine-";
    ASSERT_TRUE(image.size() > folder.size() && ::strncasecmp(image.c_str(), folder.c_str(), folder.size()) == 0)
        << image;
    EXPECT_TRUE(image.ends_with("\\helper_test_child.exe")) << image;
    // As the Linux side sees it: Wine keeps the system's folders in lower case.
    const auto copyFolder = machine->wine().driveC() / "windows" / "temp" /
                            image.substr(std::string("C:\\windows\\Temp\\").size(),
                                         image.rfind('\\') - std::string("C:\\windows\\Temp\\").size());
    EXPECT_TRUE(std::filesystem::exists(copyFolder / "helper_test_child.exe")) << copyFolder;

    EXPECT_EQ(machine->call(machine->client(), "POST", "/stop"), "200\n");
    EXPECT_TRUE(peer.waitForClose(5s));
    EXPECT_TRUE(waitUntil([&] { return !std::filesystem::exists(copyFolder); }, 5s)) << copyFolder;
}

TEST_F(WindowsHelper, NetStopEndsTheServiceAtOnceAndLeavesTheChildRunning) {
    LinePeer peer;
    startChild(peer);
    ASSERT_EQ(peer.readLine(5s), "1");
    ASSERT_TRUE(peer.readLine(5s));

    const auto services = machine->wine().processesOf(machine->serviceProgram());
    ASSERT_EQ(services.size(), 1u);
    // The handler ends the process without answering, so net stop reports a
    // broken pipe; what counts is that the process is gone at once.
    machine->wine().run({"net", "stop", WindowsServiceMachine::kServiceName});
    EXPECT_TRUE(pelko::testing::waitForProcessGone(services.front(), 2s)) << "the service still runs";
    EXPECT_FALSE(pelko::testing::waitForPort(machine->port(), 200ms)) << "the service still answers";

    ASSERT_TRUE(peer.sendLine("ping"));
    EXPECT_EQ(peer.readLine(5s), "pong") << "the child ended with the service";
}

}  // namespace
}  // namespace pelko::helper::testing
