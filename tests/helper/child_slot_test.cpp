// The engine child slot in-process, with the real test child.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "service/hub/child_slot.h"
#include "service/hub/log_ring.h"
#include "service/hub/program_file.h"
#include "support/child_process.h"
#include "support/temp_home.h"
#include "support/wait_until.h"
#include "support/tree_path.h"

namespace pelko::helper {
namespace {

using namespace std::chrono_literals;
using pelko::testing::waitUntil;

// The file that runs is the file that was hashed, even when the path is
// swapped for another program between the two steps.
TEST(ChildSlot, StartsTheBytesThatWereHashedNotWhatThePathNamesNow) {
    pelko::testing::TempDir dir;
    ::setenv("PELKO_TEST_CHILD_DIR", dir.path().c_str(), 1);
    const auto engine = dir / "engine";
    std::filesystem::copy_file(pelko::testing::treePath(HELPER_TEST_CHILD), engine);
    auto program = ProgramFile::open(engine.string(), {});
    ASSERT_TRUE(program);
    const std::string digest = program->sha256Hex();

    const auto impostor = dir.write("impostor", "#!/bin/sh\ntouch \"$PELKO_TEST_CHILD_DIR/impostor-ran\"\n");
    ::chmod(impostor.c_str(), 0755);
    std::filesystem::rename(impostor, engine);

    LogRing ring;
    ChildSlot slot(ring);
    ASSERT_EQ(slot.start(std::move(*program), engine.string(), "7400"), "");
    EXPECT_TRUE(waitUntil([&] { return std::filesystem::exists(dir / "7400.pid"); }, 5s));
    EXPECT_FALSE(std::filesystem::exists(dir / "impostor-ran"));
    EXPECT_EQ(digest.size(), 64u);
    EXPECT_EQ(slot.stop(), "");
}

TEST(ChildSlot, StopReturnsPromptlyForAChildThatAlreadyEnded) {
    pelko::testing::TempDir dir;
    ::setenv("PELKO_TEST_CHILD_DIR", dir.path().c_str(), 1);
    (void)dir.write("7401.script", "err bye\nexit 0\n");
    auto program = ProgramFile::open(pelko::testing::treePath(HELPER_TEST_CHILD), {});
    ASSERT_TRUE(program);
    LogRing ring;
    ChildSlot slot(ring);
    ASSERT_EQ(slot.start(std::move(*program), pelko::testing::treePath(HELPER_TEST_CHILD), "7401"), "");
    waitUntil([&] { return ring.text() == "bye\n"; }, 5s);
    EXPECT_EQ(ring.text(), "bye\n");
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(slot.stop(), "");
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 1s);
    EXPECT_EQ(slot.stop(), "");  // and again with the slot empty
}

}  // namespace
}  // namespace pelko::helper
