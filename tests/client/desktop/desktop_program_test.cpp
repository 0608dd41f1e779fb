// The real PelkoClient program: a link given to a second start reaches the
// running one, which asks once; the link a start was given itself is asked
// too; a termination signal ends the program quietly, once.

#include "support/child_process.h"
#include "support/temp_home.h"
#include "support/wait_until.h"
#include "support/tree_path.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>

using namespace std::chrono_literals;
using pelko::testing::ChildOptions;
using pelko::testing::ChildProcess;

namespace {

// Puts every folder the program is told to use under home. Two starts meet only when given the
// same environment, so a test passes one set of options to both, and tests with different homes
// stay apart.
ChildOptions clientEnvironment(const std::filesystem::path &home) {
    ChildOptions o;
    const auto at = [&](const char *rel) { return (home / rel).string(); };
    std::filesystem::create_directories(home / "run");
    // The XDG rules want the runtime directory open to its owner only, whatever the umask of the
    // test run gave it.
    std::filesystem::permissions(home / "run", std::filesystem::perms::owner_all);
    o.env = {"HOME=" + home.string(),         "XDG_DATA_HOME=" + at("data"),  "XDG_CONFIG_HOME=" + at("config"),
             "XDG_CACHE_HOME=" + at("cache"), "XDG_RUNTIME_DIR=" + at("run"), "QT_QPA_PLATFORM=offscreen",
             "PELKO_FIRST_FRAME=report"};
    // Removed so that the child cannot reach the display or session bus of whoever runs the tests.
    o.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"};
    return o;
}

int count(const std::string &text, const std::string &part) {
    int n = 0;
    // Counts matches that do not overlap, so "aa" occurs twice in "aaaa". part must not be empty,
    // as the search would then never advance.
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// Starts a second instance with `link` and waits for it to end.
void secondStart(const ChildOptions &env, const std::string &link) {
    ChildProcess second;
    ASSERT_TRUE(second.start(pelko::testing::treePath(PELKO_CLIENT), {link}, env)) << second.error();
    const auto status = second.waitForExit(10s);
    ASSERT_TRUE(status.has_value()) << "the second instance still runs";
    EXPECT_TRUE(status->exited);
    // Code 0 is expected whatever the link was, including one that the running instance drops.
    EXPECT_EQ(status->code, 0);
}

TEST(DesktopProgram, LinksOfBothStartsAreAskedOnceAndOthersAreDropped) {
    pelko::testing::TempDir dir;
    const ChildOptions env = clientEnvironment(dir.path() / "home");
    ChildProcess first;
    ASSERT_TRUE(first.start(pelko::testing::treePath(PELKO_CLIENT),
                            {"clash://install-config?url=https%3A%2F%2Ffirst.example%2Fs"}, env))
        << first.error();
    // The first start must be up before a second is made, or the second could become the running
    // instance itself.
    ASSERT_TRUE(first.waitForStdout("first frame", 30s)) << first.stdoutText() << first.stderrText();
    ASSERT_TRUE(first.waitForStdout("link confirmation: https://first.example/s", 10s)) << first.stdoutText();

    // The url parameter is percent-encoded and must come out decoded: %3F becomes ? and %3D
    // becomes =, giving sub?token=abc.
    secondStart(env, "clashmeta://install-config?url=https%3A%2F%2Fexample.com%2Fsub%3Ftoken%3Dabc");
    ASSERT_TRUE(first.waitForStdout("link confirmation: https://example.com/sub?token=abc", 10s)) << first.stdoutText();
    // A local file is asked about like any address (the add refuses it); a
    // scheme of nobody's is dropped; the next good one still comes.
    secondStart(env, "clashmeta://install-config?url=file%3A%2F%2F%2Fetc%2Fpasswd");
    ASSERT_TRUE(first.waitForStdout("link confirmation: file:///etc/passwd", 10s)) << first.stdoutText();
    // A dropped link prints no confirmation to wait for, so the good link after it serves as the
    // marker: once that one is confirmed, the count below can be taken.
    secondStart(env, "https://example.com/");
    secondStart(env, "tarnvel://install-config?url=https%3A%2F%2Flast.example%2F");
    ASSERT_TRUE(first.waitForStdout("link confirmation: https://last.example/", 10s)) << first.stdoutText();
    const std::string out = first.stdoutText();
    // Four confirmations: the first start's own link, example.com/sub, the local file and
    // last.example. The plain https link adds none.
    EXPECT_EQ(count(out, "link confirmation: "), 4) << out;
    EXPECT_TRUE(first.running());
    first.terminate();
}

TEST(DesktopProgram, ATerminationSignalEndsTheProgramQuietlyOnce) {
    pelko::testing::TempDir dir;
    const ChildOptions env = clientEnvironment(dir.path() / "home");
    ChildProcess client;
    ASSERT_TRUE(client.start(pelko::testing::treePath(PELKO_CLIENT), {}, env)) << client.error();
    // Waits until the program is up, since a signal during startup could end the process by its
    // default action, with no exit sequence at all.
    ASSERT_TRUE(client.waitForStdout("first frame", 30s)) << client.stdoutText() << client.stderrText();
    client.sendSignal(SIGTERM);
    // Sent straight after the first, so it may arrive while the exit is under way and must not
    // begin another.
    client.sendSignal(SIGTERM);
    const auto status = client.waitForExit(10s);
    ASSERT_TRUE(status.has_value()) << client.stdoutText();
    // Tells a normal return from death by the signal itself.
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 0);
    EXPECT_EQ(count(client.stdoutText(), "[exit] begin (quiet=true, save=false)"), 1) << client.stdoutText();
    // The line above counts only quiet exits without a save; this one counts exits with any flags,
    // so a second exit begun another way would show here.
    EXPECT_EQ(count(client.stdoutText(), "[exit] begin"), 1) << client.stdoutText();
    EXPECT_EQ(count(client.stdoutText(), "[exit] cleanup done"), 1) << client.stdoutText();
}

}  // namespace
