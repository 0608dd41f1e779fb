#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

using pelko::testing::TempDir;
using pelko::testing::TempHome;

TEST(TempHome, PointsHomeAndXdgIntoAPrivateFolderAndRestoresThem) {
    const std::string before = std::getenv("HOME") ? std::getenv("HOME") : "";
    std::filesystem::path root;
    {
        TempHome home;
        root = home.path();
        EXPECT_EQ(std::string(std::getenv("HOME")), root.string());
        EXPECT_EQ(std::string(std::getenv("XDG_CONFIG_HOME")), (root / ".config").string());
        struct stat st {};
        ASSERT_EQ(::stat(root.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        home.dir().write("a/b.txt", "x");
        EXPECT_EQ(home.dir().read("a/b.txt"), "x");
    }
    EXPECT_FALSE(std::filesystem::exists(root));
    EXPECT_EQ(std::string(std::getenv("HOME") ? std::getenv("HOME") : ""), before);
}

// A link inside the folder to a folder outside (a Wine prefix maps drive z: to
// "/") must not lend the outside folder the owner-only rights the clean-up
// gives the folders it removes.
TEST(TempDir, CleanUpLeavesFoldersBehindLinksAlone) {
    TempDir outside;
    const auto target = outside.path() / "shared";
    std::filesystem::create_directories(target);
    std::filesystem::permissions(target, std::filesystem::perms(0755));
    {
        TempDir dir;
        std::filesystem::create_directories(dir.path() / "prefix/dosdevices");
        std::filesystem::create_directory_symlink(target, dir.path() / "prefix/dosdevices/z:");
    }
    EXPECT_EQ(std::filesystem::status(target).permissions() & std::filesystem::perms::all,
              std::filesystem::perms(0755));
    EXPECT_TRUE(std::filesystem::exists(target));
}
