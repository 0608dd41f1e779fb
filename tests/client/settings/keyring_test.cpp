// The WebDAV password against a real Secret Service: gnome-keyring in a private
// D-Bus session, inside a temporary home.

#include "support/child_process.h"
#include "support/temp_home.h"
#include "support/tree_path.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace std::chrono_literals;

TEST(SecretService, PasswordRoundTripsThroughTheKeyringAndIsRemovedOnReset) {
    const std::filesystem::path session = "/usr/bin/dbus-run-session";
    const std::filesystem::path daemon = "/usr/bin/gnome-keyring-daemon";
    if (!std::filesystem::exists(session) || !std::filesystem::exists(daemon))
        GTEST_SKIP() << "dbus-run-session or gnome-keyring-daemon is not installed";

    pelko::testing::TempHome home;
    const std::string store = (home.path() / "support" / "shared_preferences.json").string();
    // A login keyring is created unlocked with a throw-away passphrase; an empty one
    // would need a prompt, and there is no display here.
    const std::string script = "printf 'pelko-test' | " + daemon.string() +
                               " --unlock --components=secrets >/dev/null 2>&1 && exec '" +
                               pelko::testing::treePath(PELKO_KEYRING_PROBE) + "' '" + store + "'";
    pelko::testing::ChildProcess child;
    ASSERT_TRUE(child.start(session, {"--", "/bin/sh", "-c", script})) << child.error();
    const auto status = child.waitForExit(60s);
    ASSERT_TRUE(status.has_value()) << "probe did not finish";
    if (status->exited && status->code == 77) GTEST_SKIP() << "secret service unusable here: " << child.stdoutText();
    EXPECT_TRUE(status->exited && status->code == 0) << child.stdoutText() << child.stderrText();
}
