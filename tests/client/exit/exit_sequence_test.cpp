// The exit of a real process whose engine does not go down (its helper
// service never answers): the steps in their order, the engine given its
// limit, the system proxy let go, and the process ended with exit code 0,
// by the exit itself or, with the UI thread stuck, by its watchdog.

#include "platform/file_registry.h"
#include "platform/system_proxy_registry.h"
#include "support/child_process.h"
#include "support/temp_home.h"
#include "support/tree_path.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

bool inOrder(const std::string &text, const std::vector<std::string> &parts) {
    std::size_t at = 0;
    for (const std::string &part : parts) {
        at = text.find(part, at);
        if (at == std::string::npos) return false;
        at += part.size();
    }
    return true;
}

// Which limit ended the exit is told by the lines, not by how long it took:
// a busy machine may take any time past the limit.
struct Row {
    const char *mode;
    std::vector<std::string> lines;   // in this order
    std::vector<std::string> absent;  // never
    std::chrono::milliseconds atLeast;
};

TEST(ExitSequence, AnEngineThatDoesNotAnswerStillEndsTheProcessWithCodeZero) {
    const Row rows[] = {
        {"normal",
         {"[exit] begin (quiet=false, save=false)", "[exit] core destroy timed out, continuing", "[exit] cleanup done"},
         {"watchdog fired", "WARNING", "cleanup error"},
         4500ms},  // the engine's 5 s, less what the test took to see the start
        {"quiet-stuck",
         {"[exit] begin (quiet=true, save=false)", "[exit] watchdog fired, force terminating"},
         {"cleanup done"},
         3500ms},  // the quiet watchdog's 4 s, as above
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.mode);
        pelko::testing::TempDir dir;
        const std::string registryPath = (dir.path() / "registry.json").string();
        pelko::testing::ChildProcess probe;
        ASSERT_TRUE(probe.start(pelko::testing::treePath(EXIT_SEQUENCE_PROBE), {row.mode, registryPath}))
            << probe.error();
        ASSERT_TRUE(probe.waitForStdout("probe: exit requested", 30s)) << probe.stdoutText() << probe.stderrText();
        const auto began = std::chrono::steady_clock::now();
        const auto status = probe.waitForExit(120s);  // ends when the probe does
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
        ASSERT_TRUE(status.has_value()) << probe.stdoutText();
        const std::string out = probe.stdoutText();
        EXPECT_TRUE(status->exited);
        EXPECT_EQ(status->code, 0) << out;
        EXPECT_TRUE(inOrder(out, row.lines)) << out;
        for (const std::string &line : row.absent) EXPECT_EQ(out.find(line), std::string::npos) << line << "\n" << out;
        EXPECT_GE(took, row.atLeast);

        FileRegistry registry(QString::fromStdString(registryPath));
        const auto settings = readInternetSettings(registry);
        ASSERT_TRUE(settings.ok());
        EXPECT_EQ(settings->enable(), 0u);
    }
}

}  // namespace
