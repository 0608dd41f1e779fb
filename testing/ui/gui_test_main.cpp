// Text layout needs the font database, so these tests run in a Gui application.
#include <QGuiApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
