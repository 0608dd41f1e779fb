#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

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
