#include "widgets/back_block.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

TEST(BackBlockTest, BackWhileBlockedLeavesTheNewestSearch) {
    BackBlock block(nullptr);
    int first = 0, second = 0;
    int t1 = 0, t2 = 0;
    t1 = block.block([&] {
        ++first;
        block.unblock(t1);
    });
    t2 = block.block([&] {
        ++second;
        block.unblock(t2);
    });

    EXPECT_TRUE(block.handleBack());
    EXPECT_EQ(second, 1);
    EXPECT_EQ(first, 0);
    EXPECT_TRUE(block.isBlocked());
    EXPECT_TRUE(block.handleBack());
    EXPECT_EQ(first, 1);
    // Nothing blocks any more: the window goes on with back-or-exit.
    EXPECT_FALSE(block.handleBack());
}

// One page leaving search mode must not release another page's block.
TEST(BackBlockTest, BlocksAreCounted) {
    BackBlock block(nullptr);
    QSignalSpy spy(&block, &BackBlock::isBlockedChanged);
    const int a = block.block({});
    const int b = block.block({});
    block.unblock(a);
    EXPECT_TRUE(block.isBlocked());
    block.unblock(a);  // twice changes nothing
    EXPECT_EQ(block.count(), 1);
    block.unblock(b);
    EXPECT_FALSE(block.isBlocked());
    EXPECT_EQ(spy.count(), 2);
}

}  // namespace
