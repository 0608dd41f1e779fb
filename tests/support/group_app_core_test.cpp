/*
 * Passes only under a QCoreApplication that is not a QGuiApplication.
 */
#include "group_application_check.h"

#include <gtest/gtest.h>

TEST(GroupApplication, ACoreGroupRunsInACoreApplication) {
    EXPECT_STREQ(group_application_check::runningApp(), "core");
}
