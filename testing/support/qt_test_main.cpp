// GoogleTest main for tests that need a Qt event loop.
#include "test_group.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv) {
    pelko::testing::takeGroupArgument(argc, argv);
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return pelko::testing::runGroup();
}
