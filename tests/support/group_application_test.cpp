// A folder's program holds groups of every kind: each must still run in the
// application its kind had as a program of its own, or a core test would pass
// under Gui and a plain one inside an event loop it never had. One group per
// kind (tests/support/CMakeLists.txt) runs this file and names its kind in
// PELKO_EXPECTED_APP.
#include <QCoreApplication>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

const char *runningApp() {
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) return "none";
    return qobject_cast<QGuiApplication *>(app) ? "gui" : "core";
}

}  // namespace

TEST(GroupApplication, EachGroupRunsInTheApplicationOfItsKind) {
    const char *expected = std::getenv("PELKO_EXPECTED_APP");
    ASSERT_NE(expected, nullptr);
    EXPECT_STREQ(runningApp(), expected);
}
