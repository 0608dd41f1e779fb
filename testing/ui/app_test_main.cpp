// The main() of a folder's test program: each file group runs in the
// application its kind asks for (--pelko_app): none, a QCoreApplication for
// timers, sockets and coroutines, or a QGuiApplication where text layout needs
// the font database; under Gui a QML warning fails the test that raised it.
#include "group_application.h"
#include "qml_warning_guard.h"
#include "../support/test_group.h"

#include <gtest/gtest.h>

int main(int argc, char **argv) {
    pelko::testing::takeGroupArgument(argc, argv);
    const pelko::testing::GroupApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    if (app.gui()) pelko::testing::failOnQmlWarnings();
    return pelko::testing::runGroup();
}
