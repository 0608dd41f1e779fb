#include "analytics_fixture.h"

#include "common/analytics/analytics_queue_store.h"
#include "platform/preferences_store.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Queue changes are written behind, off the caller's path, several at once.
class AnalyticsPersistence : public AnalyticsFixture {
protected:
    // Without an install id nothing is sent, so the queue only grows.
    std::unique_ptr<Analytics> quietClient() {
        auto a = started();
        EXPECT_TRUE(await(a->flushToDisk()));
        return a;
    }
    // The general queue as the file on disk holds it.
    [[nodiscard]] QStringList storedQueue() {
        QFile file(prefs().filePath());
        if (!file.open(QIODevice::ReadOnly)) return {};
        const Json stored = Json::parse(file.readAll().toStdString(), nullptr, false);
        QStringList out;
        if (stored.is_object() && stored.contains("amp_queue_v1"))
            for (const auto &text : stored["amp_queue_v1"]) out << QString::fromStdString(text.get<std::string>());
        return out;
    }
    [[nodiscard]] qsizetype storedCount() { return storedQueue().size(); }
};

// An event starts its write at once, behind the caller; the events of a burst
// that come while it runs go out together in the next write, so the disk
// holds the whole queue, in order, as soon as the writes are done, with no
// wait on any timer.
TEST_F(AnalyticsPersistence, EachEventStartsAWriteAndABurstFollowsTheRunningOne) {
    auto a = quietClient();
    for (int i = 0; i < 30; ++i) a->track(u"e"_s, Json{{"n", i}});
    EXPECT_TRUE(a->writePending());
    settle(*a);
    EXPECT_EQ(storedCount(), 30);
    EXPECT_FALSE(a->writePending());
    QStringList queued;
    for (const Json &e : a->generalEvents()) queued << pelko::json::dumpText(e);
    EXPECT_EQ(storedQueue(), queued);  // the queue as it was, in order
}

// A steady stream is on disk event by event, never held back.
TEST_F(AnalyticsPersistence, ASteadyStreamIsOnDiskEventByEvent) {
    auto a = quietClient();
    for (int i = 1; i <= 20; ++i) {
        a->track(u"e"_s);
        settle(*a);
        ASSERT_EQ(storedCount(), i);
    }
    EXPECT_FALSE(a->writePending());
}

TEST_F(AnalyticsPersistence, PendingChangesReachTheDiskOnFlushAndWhenTheClientGoes) {
    auto a = quietClient();
    a->track(u"one"_s);
    a->track(u"two"_s);
    EXPECT_TRUE(await(a->flushToDisk()));
    EXPECT_EQ(storedCount(), 2);
    EXPECT_FALSE(a->writePending());

    a->track(u"three"_s);
    a.reset();
    EXPECT_EQ(storedCount(), 3);
}

TEST_F(AnalyticsPersistence, ACrashEventIsOnDiskWhenItsAnswerIsTrue) {
    auto a = quietClient();
    a->track(u"ordinary"_s);
    EXPECT_TRUE(
        await(a->trackWindowsCrashDirect(true, u"uncaught_async"_s, u"E"_s, 1000, u"r"_s, u"s1"_s, std::nullopt)));
    EXPECT_EQ(storedCount(), 2);  // the ordinary event pending before it goes along
    settle(*a);
}

TEST_F(AnalyticsPersistence, AFailedWriteIsTriedAgainWithTheNextChange) {
    auto a = quietClient();
    // A directory where the file's temporary copy would go makes the write fail.
    const QString blocker = prefs().filePath() + u".blocked"_s;
    ASSERT_TRUE(QFile::rename(prefs().filePath(), blocker));
    ASSERT_TRUE(QDir().mkdir(prefs().filePath()));
    a->track(u"one"_s);
    settle(*a);
    EXPECT_TRUE(a->writePending());
    ASSERT_TRUE(QDir().rmdir(prefs().filePath()));
    ASSERT_TRUE(QFile::rename(blocker, prefs().filePath()));
    a->track(u"two"_s);
    settle(*a);
    EXPECT_EQ(storedCount(), 2);
}

}  // namespace
