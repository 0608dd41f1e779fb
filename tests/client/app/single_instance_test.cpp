// The single-instance lock across processes: refused while another process
// holds it, free again once that process is killed, and never held by a
// child program of the holder.

#include "common/desktop_hooks/lock.h"
#include "support/child_process.h"
#include "support/temp_home.h"
#include "support/tree_path.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

using namespace std::chrono_literals;
using pelko::testing::ChildProcess;

namespace {

TEST(SingleInstanceLock, AKilledHolderLeavesTheLockFreeEvenWhileItsChildRuns) {
    pelko::testing::TempDir dir;
    const std::string path = (dir.path() / "PelkoClient.lock").string();
    ChildProcess holder;
    ASSERT_TRUE(holder.start(pelko::testing::treePath(PELKO_LOCK_HOLDER), {path})) << holder.error();
    ASSERT_TRUE(holder.waitForStdout("ready ", 10s)) << holder.stdoutText();
    const pid_t child = std::stoi(holder.stdoutText().substr(holder.stdoutText().find("ready ") + 6));

    auto &lock = SingleInstanceLock::instance();
    EXPECT_FALSE(lock.acquire(QString::fromStdString(path)));
    EXPECT_FALSE(lock.held());

    holder.sendSignal(SIGKILL);
    ASSERT_TRUE(holder.waitForExit(5s).has_value());
    ASSERT_TRUE(pelko::testing::processAlive(child));  // the engine-like child lives on
    EXPECT_TRUE(lock.acquire(QString::fromStdString(path)));
    EXPECT_TRUE(lock.held());
    EXPECT_TRUE(lock.acquire(QString::fromStdString(path)));  // held already: still true

    ::kill(child, SIGKILL);
    EXPECT_TRUE(pelko::testing::waitForProcessGone(child, 5s));
}

}  // namespace
