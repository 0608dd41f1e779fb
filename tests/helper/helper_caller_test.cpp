// Who may start, stop and read the engine: the client next to the service, or
// root; and, while the engine runs, replace, stop and logs only for the
// account that started it. What refusals cost. Runs as root, with callers
// that drop to unprivileged users.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "caller_fixture.h"
#include "support/child_process.h"
#include "support/http_client.h"
#include "support/tree_path.h"

namespace pelko::helper::testing {
namespace {

using pelko::testing::ChildOptions;
using pelko::testing::ChildProcess;
using pelko::testing::processAlive;
using pelko::testing::waitForProcessGone;

TEST_F(HelperCallers, TheClientNextToTheServiceIsLetIn) {
    for (const char *mode : {"v4", "v6"}) {
        SCOPED_TRACE(mode);
        const Call client{"PelkoClient", mode};
        EXPECT_EQ(call(client, "GET", "/logs"), "200\n");
        EXPECT_EQ(call(client, "POST", "/stop"), "200\n");
        EXPECT_EQ(call(client, "POST", "/start"),
                  "400\nRequest body deserialize error: unexpected end of input, expected struct StartParams");
    }
}

TEST_F(HelperCallers, AnyOtherUnprivilegedProgramIsRefused) {
    for (const char *mode : {"v4", "v6"}) {
        SCOPED_TRACE(mode);
        const Call other{"other-program", mode};
        EXPECT_EQ(call(other, "POST", "/start", startBodyFor("7300")), "403\n");
        EXPECT_EQ(call(other, "POST", "/stop"), "403\n");
        EXPECT_EQ(call(other, "GET", "/logs"), "403\n");
        // Ping stays open to everyone.
        EXPECT_EQ(call(other, "GET", "/ping"), "200\n" + sha256Of(pelko::testing::treePath(HELPER_TEST_CHILD)));
    }
    EXPECT_TRUE(helper->childPids("7300").empty());
}

// A program that starts the client with its own connection inherited is still
// the one asking, also when it keeps the connection in a thread with a table
// of descriptors of its own.
TEST_F(HelperCallers, AProgramThatLendsItsSocketToTheClientIsRefused) {
    for (const char *mode : {"lend", "conceal"}) {
        SCOPED_TRACE(mode);
        const Call lender{"other-program", mode};
        EXPECT_EQ(call(lender, "POST", "/stop"), "403\n");
        EXPECT_EQ(call(lender, "GET", "/logs"), "403\n");
        EXPECT_EQ(call(lender, "POST", "/start", startBodyFor("7301")), "403\n");
        // The client lending to the client: every holder is the client.
        EXPECT_EQ(call({"PelkoClient", mode}, "GET", "/logs"), "200\n");
    }
    EXPECT_TRUE(helper->childPids("7301").empty());
}

// While an engine runs, only its starter's account or root may replace it
// (409 for anybody else), stop it or read its lines (403); once it has ended,
// anybody's client may start another.
TEST_F(HelperCallers, OnlyTheStartersAccountOrRootMayReplaceStopOrReadTheEngine) {
    const std::optional<Call> root;
    const std::optional<Call> nobody = Call{};
    const std::optional<Call> other = Call{"PelkoClient", "v4", kOtherUser};
    struct Case {
        const char *name;
        std::optional<Call> starter;
        bool endsByItself;
        std::optional<Call> caller;
        const char *method;
        const char *target;
        const char *answer;
        bool engineStays;
    };
    const Case cases[] = {
        {"root's engine, another account starts", root, false, nobody, "POST", "/start", "409\n", true},
        {"root's engine, another account stops", root, false, nobody, "POST", "/stop", "403\n", true},
        {"root's engine, another account reads", root, false, nobody, "GET", "/logs", "403\n", true},
        {"another account starts", nobody, false, other, "POST", "/start", "409\n", true},
        {"another account stops", nobody, false, other, "POST", "/stop", "403\n", true},
        {"another account reads", nobody, false, other, "GET", "/logs", "403\n", true},
        {"the starter's account starts again", nobody, false, nobody, "POST", "/start", "200\n", false},
        {"the starter's account reads", nobody, false, nobody, "GET", "/logs", "200\n", true},
        {"the starter's account stops", nobody, false, nobody, "POST", "/stop", "200\n", false},
        {"root starts", nobody, false, root, "POST", "/start", "200\n", false},
        {"root reads", nobody, false, root, "GET", "/logs", "200\n", true},
        {"root stops", nobody, false, root, "POST", "/stop", "200\n", false},
        {"another account starts once it ended", nobody, true, other, "POST", "/start", "200\n", false},
    };
    int row = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string key = std::to_string(7500 + 2 * row);
        const std::string next = std::to_string(7501 + 2 * row);
        ++row;
        if (c.endsByItself) helper->script(key, "exit 0\n");
        ASSERT_EQ(ask(c.starter, "POST", "/start", startBodyFor(key)), "200\n");
        ASSERT_TRUE(helper->waitForChild(key));
        const int engine = helper->childPids(key).front();
        if (c.endsByItself) {
            ASSERT_TRUE(waitForProcessGone(engine, 5s));
        }

        const bool start = std::string_view(c.target) == "/start";
        EXPECT_EQ(
            ask(c.caller, c.method, c.target, start ? std::optional<std::string>(startBodyFor(next)) : std::nullopt),
            c.answer);
        if (c.engineStays) {
            EXPECT_TRUE(processAlive(engine));
        } else {
            EXPECT_TRUE(waitForProcessGone(engine, 2s));
        }
        if (start && std::string_view(c.answer) == "200\n") {
            EXPECT_TRUE(helper->waitForChild(next));
        } else {
            EXPECT_TRUE(helper->childPids(next).empty());
        }
        ASSERT_EQ(helper->request("POST", "/stop")->status, 200);
    }
}

// Connections whose sockets belong to `uid` though this process (root) holds
// them: the helper looks at every descriptor of that account's processes
// before it refuses them.
std::vector<std::unique_ptr<pelko::testing::HttpConnection>> connectionsOf(uid_t uid, std::uint16_t port,
                                                                           unsigned count) {
    std::vector<std::unique_ptr<pelko::testing::HttpConnection>> connections;
    // A socket belongs to the file-system uid of the thread that makes it.
    std::thread([&] {
        ::syscall(SYS_setfsuid, uid);
        for (unsigned i = 0; i < count; ++i) {
            auto c = std::make_unique<pelko::testing::HttpConnection>();
            if (c->connect(port)) connections.push_back(std::move(c));
        }
    }).join();
    return connections;
}

// The processor time the process has used so far, in clock ticks.
long cpuTicks(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    // After the command's closing parenthesis: state, then 10 fields up to utime and stime.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string skip;
    for (int i = 0; i < 11; ++i) fields >> skip;
    long user = 0;
    long system = 0;
    fields >> user >> system;
    return user + system;
}

// A refusal of an account that runs the client costs the helper a look at
// every descriptor of the account's processes. When that account holds a
// great many of them and sends many requests at once: ping is answered before
// the helper has spent even one look's time on them, and the account is not
// looked at for every one of its requests.
TEST_F(HelperCallers, RefusalsOfAnAccountWithManyDescriptorsCostLittleAndHoldNoPing) {
    ChildOptions asNobody;
    asNobody.uid = kNobody;
    asNobody.gid = kNobody;
    ChildProcess client;
    ASSERT_TRUE(client.start(bin / "PelkoClient", {"hold"}, asNobody));
    std::vector<std::unique_ptr<ChildProcess>> hoarders;
    for (int i = 0; i < 4; ++i) {
        hoarders.push_back(std::make_unique<ChildProcess>());
        ASSERT_TRUE(hoarders.back()->start(bin / "other-program", {"hoard", "15000"}, asNobody));
    }
    for (auto &h : hoarders) ASSERT_TRUE(h->waitForStdout("ready", 20s));
    const pid_t service = helper->process().pid();
    const std::uint16_t port = helper->port();
    const std::string stop = pelko::testing::buildRequest("POST", "/stop", port);

    // One alone: what a look costs.
    auto lone = connectionsOf(kNobody, port, 1);
    ASSERT_EQ(lone.size(), 1u);
    const long beforeLone = cpuTicks(service);
    ASSERT_TRUE(lone.front()->send(stop));
    const auto loneAnswer = lone.front()->readResponse(60s);
    ASSERT_TRUE(loneAnswer);
    EXPECT_EQ(loneAnswer->status, 403);
    const long look = cpuTicks(service) - beforeLone;
    ASSERT_GE(look, 5) << "a look costs too little to be measured";

    // Many at once: more than the threads that read requests, and more than
    // an account's refusals in a while.
    const unsigned count = std::max(40u, std::thread::hardware_concurrency() + 4);
    auto refused = connectionsOf(kNobody, port, count);
    ASSERT_EQ(refused.size(), count);
    const long before = cpuTicks(service);
    for (auto &c : refused) ASSERT_TRUE(c->send(stop));
    const auto ping = pelko::testing::httpExchange(port, pelko::testing::buildRequest("GET", "/ping", port), 60s);
    const long atPing = cpuTicks(service) - before;
    ASSERT_TRUE(ping);
    EXPECT_EQ(ping->body, sha256Of(pelko::testing::treePath(HELPER_TEST_CHILD)));
    EXPECT_LT(atPing, look) << "ping waited for the looks";
    for (unsigned i = 0; i < count; ++i) {
        const auto answer = refused[i]->readResponse(60s);
        ASSERT_TRUE(answer) << "request " << i;
        EXPECT_EQ(answer->status, 403) << "request " << i;
    }
    EXPECT_LT(cpuTicks(service) - before, look * count / 2) << "every refusal cost a look";
}

}  // namespace
}  // namespace pelko::helper::testing
