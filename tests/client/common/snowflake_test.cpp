#include "common/snowflake.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <QSet>

#include <thread>

using namespace std::chrono_literals;
using pelko::testing::FakeClock;

namespace {
QDateTime utc(qint64 msSinceEpoch) { return QDateTime::fromMSecsSinceEpoch(msSinceEpoch, Qt::UTC); }
constexpr qint64 kEpoch = 1'704'067'200'000;
int sequenceOf(qint64 id) { return int(id & 0xFFF); }
}  // namespace

// Each test makes its own Snowflake-compatible state by moving the fake clock
// far past anything earlier tests used, since the generator is process-wide.
class SnowflakeTest : public ::testing::Test {
protected:
    static qint64 base() {
        static qint64 next = kEpoch + 1'000'000'000'000;  // well after any real clock
        next += 10'000'000;
        return next;
    }
};

TEST_F(SnowflakeTest, LayoutEncodesTimeWorkerAndSequence) {
    const qint64 t = base();
    FakeClock clock(utc(t));
    const qint64 id = Snowflake::instance().id();
    EXPECT_GT(id, 0);
    EXPECT_EQ(id >> 22, t - kEpoch);
    EXPECT_EQ((id >> 12) & 0x3FF, 1);
    EXPECT_EQ(sequenceOf(id), 0);
    EXPECT_EQ(Snowflake::timestampOf(id), t);
    // The worked example: one millisecond after the epoch, sequence 0.
    EXPECT_EQ(((kEpoch + 1 - kEpoch) << 22) | (1 << 12), 4'198'400);
}

TEST_F(SnowflakeTest, SameMillisecondCountsUpThenMovesOn) {
    FakeClock clock(utc(base()));
    const qint64 first = Snowflake::instance().id();
    const qint64 second = Snowflake::instance().id();
    EXPECT_EQ(second - first, 1);
    qint64 last = second;
    for (int i = 2; i < 4096; ++i) last = Snowflake::instance().id();
    EXPECT_EQ(sequenceOf(last), 4095);
    // The 4,097th id of the millisecond takes the next one instead of colliding.
    const qint64 next = Snowflake::instance().id();
    EXPECT_EQ(next >> 22, (first >> 22) + 1);
    EXPECT_EQ(sequenceOf(next), 0);
    clock.advance(1ms);
    EXPECT_GT(Snowflake::instance().id(), next);
}

TEST_F(SnowflakeTest, ClockSteppingBackwardsKeepsIdsIncreasing) {
    FakeClock clock(utc(base()));
    const qint64 before = Snowflake::instance().id();
    clock.stepWall(-5ms);
    QList<qint64> ids;
    for (int i = 0; i < 10; ++i) ids.push_back(Snowflake::instance().id());
    EXPECT_GT(ids.first(), before);
    for (qsizetype i = 1; i < ids.size(); ++i) EXPECT_GT(ids[i], ids[i - 1]);
    clock.stepWall(-1h);
    EXPECT_GT(Snowflake::instance().id(), ids.last());
    // Once the clock is past the last time again, ids follow it.
    clock.stepWall(1h + 10ms);
    const qint64 caughtUp = Snowflake::instance().id();
    EXPECT_EQ(Snowflake::timestampOf(caughtUp), clock.now().toMSecsSinceEpoch());
}

TEST(Snowflake, ManyThreadsNeverShareAnId) {
    // Real clock: a burst from several threads inside few milliseconds.
    constexpr int threads = 8;
    constexpr int perThread = 20'000;
    std::vector<std::vector<qint64>> made(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&made, t] {
            made[t].reserve(perThread);
            for (int i = 0; i < perThread; ++i) made[t].push_back(Snowflake::instance().id());
        });
    for (auto &w : workers) w.join();
    QSet<qint64> all;
    for (const auto &v : made) {
        for (size_t i = 1; i < v.size(); ++i) ASSERT_GT(v[i], v[i - 1]);  // monotonic per thread
        for (qint64 id : v) all.insert(id);
    }
    EXPECT_EQ(all.size(), threads * perThread);
}
