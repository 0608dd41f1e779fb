/*
 * Passes only where the application object casts to QGuiApplication.
 */
#include "group_application_check.h"

#include <gtest/gtest.h>

TEST(GroupApplication, AGuiGroupRunsInAGuiApplication) { EXPECT_STREQ(group_application_check::runningApp(), "gui"); }
