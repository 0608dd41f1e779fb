// GoogleTest main for tests without Qt.
#include "test_group.h"

#include <gtest/gtest.h>

int main(int argc, char **argv) {
    pelko::testing::takeGroupArgument(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return pelko::testing::runGroup();
}
