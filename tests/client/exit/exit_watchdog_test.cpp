// The exit watchdog ends a process whose UI thread is stuck, with exit code
// 0, after one last request to let go of the system proxy; disarmed, it does
// nothing.

#include "common/lifecycle/exit_watchdog.h"
#include "support/child_process.h"
#include "support/tree_path.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace std::chrono_literals;

namespace {

TEST(ExitWatchdog, EndsAProcessWhoseMainThreadIsStuck) {
    pelko::testing::ChildProcess child;
    ASSERT_TRUE(child.start(pelko::testing::treePath(EXIT_WATCHDOG_PROBE), {"300"})) << child.error();
    const auto began = std::chrono::steady_clock::now();
    const auto status = child.waitForExit(60s);  // ends when the child does
    ASSERT_TRUE(status.has_value()) << "the watchdog did not end the process";
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 0);
    EXPECT_GE(std::chrono::steady_clock::now() - began, 300ms);
    const std::string out = child.stdoutText();
    EXPECT_NE(out.find("[exit] watchdog fired, force terminating"), std::string::npos) << out;
    EXPECT_NE(out.find("last stop within 500ms"), std::string::npos) << out;
    EXPECT_EQ(out.find("main thread woke"), std::string::npos) << out;
}

TEST(ExitWatchdog, DisarmedItDoesNothing) {
    std::atomic<bool> fired = false;
    // The first limit is far beyond the short sleep, however slowly a busy
    // machine wakes the test from it.
    {
        ExitWatchdog watchdog([&] { fired = true; });
        watchdog.arm(2s);
        watchdog.arm(1ms);  // armed once: the second limit is ignored
        std::this_thread::sleep_for(20ms);
    }
    std::this_thread::sleep_for(2100ms);  // past the first limit: nothing may fire now
    EXPECT_FALSE(fired);

    ExitWatchdog firing([&] { fired = true; });
    firing.arm(10ms);
    const auto deadline = std::chrono::steady_clock::now() + 60s;  // ends when it fires
    while (!fired && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(fired);
}

}  // namespace
