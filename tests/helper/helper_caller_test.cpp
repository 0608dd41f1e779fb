// Who may start, stop and read the engine: the client next to the service, or
// root. Runs as root, with callers that drop to an unprivileged user.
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

constexpr uid_t kNobody = 65534;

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

    // "<status>\n<body>" as the caller printed it, run as nobody.
    std::string call(const std::string &program, const std::string &target) {
        ChildProcess caller;
        ChildOptions options;
        options.uid = kNobody;
        options.gid = kNobody;
        if (!caller.start(bin / program, {std::to_string(helper->port()), target}, options)) return caller.error();
        caller.waitForExit(10s);
        return caller.stdoutText();
    }

    pelko::testing::TempDir bin;
    std::optional<HelperUnderManager> helper;
};

TEST_F(HelperCallers, TheClientNextToTheServiceIsLetIn) {
    EXPECT_EQ(call("PelkoClient", "/logs"), "200\n");
    EXPECT_EQ(call("PelkoClient", "/stop"), "200\n");
    EXPECT_EQ(call("PelkoClient", "/start"),
              "400\nRequest body deserialize error: unexpected end of input, expected struct StartParams");
}

TEST_F(HelperCallers, AnyOtherUnprivilegedProgramIsRefused) {
    for (const char *target : {"/start", "/stop", "/logs"}) EXPECT_EQ(call("other-program", target), "403\n") << target;
    // Ping stays open to everyone.
    EXPECT_EQ(call("other-program", "/ping"), "200\n" + sha256Of(pelko::testing::treePath(HELPER_TEST_CHILD)));
}

}  // namespace
}  // namespace pelko::helper::testing
