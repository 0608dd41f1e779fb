// Text layout needs the font database, so these tests run in a Gui application;
// a QML warning fails the test that raised it.
#include "qml_warning_guard.h"
#include "../support/test_group.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv) {
    pelko::testing::takeGroupArgument(argc, argv);
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    pelko::testing::failOnQmlWarnings();
    return pelko::testing::runGroup();
}
