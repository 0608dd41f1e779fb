#include "caller_fixture.h"

#include "support/tree_path.h"

namespace pelko::helper::testing {

void HelperCallers::SetUp() {
    if (!isRoot()) GTEST_SKIP() << "needs root to run callers as another user";
    std::filesystem::permissions(bin.path(), std::filesystem::perms(0755));
    std::filesystem::copy_file(pelko::testing::treePath(HELPER_UNDER_TEST), bin / "helper_under_test");
    std::filesystem::copy_file(pelko::testing::treePath(HELPER_TEST_CALLER), bin / "PelkoClient");
    std::filesystem::copy_file(pelko::testing::treePath(HELPER_TEST_CALLER), bin / "other-program");
    helper.emplace(bin / "helper_under_test");
    ASSERT_TRUE(helper->start()) << helper->process().stderrText();
}

bool HelperCallers::startCall(pelko::testing::ChildProcess &caller, const Call &who, const std::string &method,
                              const std::string &target, const std::optional<std::string> &body) {
    pelko::testing::ChildOptions options;
    options.uid = who.uid;
    options.gid = who.uid;
    std::vector<std::string> args{who.mode, std::to_string(helper->port()), method, target};
    if (body) args.push_back(*body);
    return caller.start(bin / who.program, args, options);
}

std::string HelperCallers::call(const Call &who, const std::string &method, const std::string &target,
                                const std::optional<std::string> &body) {
    pelko::testing::ChildProcess caller;
    if (!startCall(caller, who, method, target, body)) return caller.error();
    if (!caller.waitForExit(20s)) return "the caller did not finish";
    return caller.stdoutText();
}

std::string HelperCallers::ask(const std::optional<Call> &who, const std::string &method, const std::string &target,
                               const std::optional<std::string> &body) {
    if (who) return call(*who, method, target, body);
    const auto r = helper->request(
        method, target, body ? std::vector<std::string>{"Content-Type: application/json"} : std::vector<std::string>{},
        body.value_or(""));
    return r ? std::to_string(r->status) + "\n" + r->body : "<no reply>";
}

std::string HelperCallers::startBodyFor(const std::string &key) const {
    return startBody(pelko::testing::treePath(HELPER_TEST_CHILD), key);
}

std::string HelperCallers::refusal(const std::string &computed) const {
    return "The SHA256 hash of the program requesting execution is: " + computed +
           ". The helper program only allows execution of applications with the SHA256 hash: " +
           sha256Of(pelko::testing::treePath(HELPER_TEST_CHILD)) + ".";
}

}  // namespace pelko::helper::testing
