// Who may start, stop and read the engine: the client next to the service, or
// root; and stop and logs only for the account that started the engine. Runs
// as root, with callers that drop to unprivileged users.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "helper_fixture.h"
#include "support/child_process.h"
#include "support/tree_path.h"

namespace pelko::helper::testing {
namespace {

using pelko::testing::ChildOptions;
using pelko::testing::ChildProcess;
using pelko::testing::processAlive;
using pelko::testing::waitForProcessGone;

constexpr uid_t kNobody = 65534;
constexpr uid_t kOtherUser = 65533;

// A copy of the helper with the test caller beside it, once under the client's
// name and once under another name.
class HelperCallers : public ::testing::Test {
protected:
    void SetUp() override {
        if (!isRoot()) GTEST_SKIP() << "needs root to run callers as another user";
        std::filesystem::permissions(bin.path(), std::filesystem::perms(0755));
        std::filesystem::copy_file(pelko::testing::treePath(HELPER_UNDER_TEST), bin / "helper_under_test");
        std::filesystem::copy_file(pelko::testing::treePath(HELPER_TEST_CALLER), bin / "PelkoClient");
        std::filesystem::copy_file(pelko::testing::treePath(HELPER_TEST_CALLER), bin / "other-program");
        helper.emplace(bin / "helper_under_test");
        ASSERT_TRUE(helper->start()) << helper->process().stderrText();
    }

    struct Call {
        const char *program = "PelkoClient";
        const char *mode = "v4";  // see test_caller_main.cpp
        uid_t uid = kNobody;
    };
    // "<status>\n<body>" as the caller printed it.
    std::string call(const Call &who, const std::string &method, const std::string &target,
                     const std::optional<std::string> &body = std::nullopt) {
        ChildProcess caller;
        ChildOptions options;
        options.uid = who.uid;
        options.gid = who.uid;
        std::vector<std::string> args{who.mode, std::to_string(helper->port()), method, target};
        if (body) args.push_back(*body);
        if (!caller.start(bin / who.program, args, options)) return caller.error();
        if (!caller.waitForExit(20s)) return "the caller did not finish";
        return caller.stdoutText();
    }
    std::string startBodyFor(const std::string &key) const {
        return startBody(pelko::testing::treePath(HELPER_TEST_CHILD), key);
    }

    pelko::testing::TempDir bin;
    std::optional<HelperUnderManager> helper;
};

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

TEST_F(HelperCallers, OnlyTheStartersAccountOrRootMayStopOrReadTheEngine) {
    // Started by root (this process): the client of an unprivileged user can
    // neither stop it nor read it.
    ASSERT_EQ(helper->startChild("7302")->body, "");
    ASSERT_TRUE(helper->waitForChild("7302"));
    const int rootsEngine = helper->childPids("7302").front();
    EXPECT_EQ(call({}, "POST", "/stop"), "403\n");
    EXPECT_EQ(call({}, "GET", "/logs"), "403\n");
    EXPECT_TRUE(processAlive(rootsEngine));

    // Started by nobody's client: another user's client is refused, nobody's
    // own client and root may.
    ASSERT_EQ(call({}, "POST", "/start", startBodyFor("7303")), "200\n");
    EXPECT_TRUE(waitForProcessGone(rootsEngine, 2s)) << "a start replaces the running engine";
    ASSERT_TRUE(helper->waitForChild("7303"));
    const int nobodysEngine = helper->childPids("7303").front();
    const Call otherUser{"PelkoClient", "v4", kOtherUser};
    EXPECT_EQ(call(otherUser, "POST", "/stop"), "403\n");
    EXPECT_EQ(call(otherUser, "GET", "/logs"), "403\n");
    EXPECT_TRUE(processAlive(nobodysEngine));
    EXPECT_EQ(call({}, "GET", "/logs"), "200\n");
    EXPECT_EQ(call({}, "POST", "/stop"), "200\n");
    EXPECT_TRUE(waitForProcessGone(nobodysEngine, 2s));
    EXPECT_EQ(helper->request("GET", "/logs")->status, 200) << "root reads any engine's lines";
}

}  // namespace
}  // namespace pelko::helper::testing
