// GoogleTest main for tests without Qt.
#include "test_group.h"

#include <gtest/gtest.h>

int main(int argc, char **argv) {
    pelko::testing::takeGroupArgument(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    if (pelko::testing::listTestFiles()) {
        return 0;
    }
    if (!pelko::testing::selectGroup()) {
        return 1;
    }
    return RUN_ALL_TESTS();
}
