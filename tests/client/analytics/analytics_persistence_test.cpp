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

TEST_F(AnalyticsPersistence, ABurstOfEventsIsWrittenOnceAfterTheDelay) {
    auto a = quietClient();
    for (int i = 0; i < 30; ++i) a->track(u"e"_s, Json{{"n", i}});
    settle(*a);
    EXPECT_EQ(storedCount(), 0);  // nothing on the callers' path
    EXPECT_TRUE(a->writePending());
    advance(*a, AnalyticsQueueStore::kWriteDelay - 1ms);
    EXPECT_EQ(storedCount(), 0);
    advance(*a, 1ms);
    EXPECT_EQ(storedCount(), 30);
    EXPECT_FALSE(a->writePending());
    QStringList queued;
    for (const Json &e : a->generalEvents()) queued << pelko::json::dumpText(e);
    EXPECT_EQ(storedQueue(), queued);  // the queue as it was, in order
}

// Events closer together than the delay are one burst however long it runs:
// the queue is written once it stops, or at the ceiling while it goes on.
TEST_F(AnalyticsPersistence, ASteadyStreamIsOneBurstWrittenWhenItStopsOrAtTheCeiling) {
    auto a = quietClient();
    const auto gap = 100ms;
    const int beforeCeiling = int(AnalyticsQueueStore::kWriteCeiling / gap);
    std::vector<qsizetype> storedAfter;
    for (int i = 0; i < beforeCeiling + 10; ++i) {
        a->track(u"e"_s);
        advance(*a, gap);
        storedAfter.push_back(storedCount());
    }
    // Nothing while the stream is shorter than the ceiling; at the ceiling
    // every event made so far, and nothing again until the next ceiling.
    EXPECT_EQ(storedAfter[size_t(beforeCeiling) - 2], 0);
    EXPECT_EQ(storedAfter[size_t(beforeCeiling) - 1], beforeCeiling);
    EXPECT_EQ(storedAfter.back(), beforeCeiling);
    EXPECT_TRUE(a->writePending());
    // The stream stopped: the rest goes out one delay after its last event.
    advance(*a, AnalyticsQueueStore::kWriteDelay - gap - 1ms);
    EXPECT_EQ(storedCount(), beforeCeiling);
    advance(*a, 1ms);
    EXPECT_EQ(storedCount(), beforeCeiling + 10);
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
    advance(*a, AnalyticsQueueStore::kWriteDelay);
    EXPECT_TRUE(a->writePending());
    ASSERT_TRUE(QDir().rmdir(prefs().filePath()));
    ASSERT_TRUE(QFile::rename(blocker, prefs().filePath()));
    a->track(u"two"_s);
    advance(*a, AnalyticsQueueStore::kWriteDelay);
    EXPECT_EQ(storedCount(), 2);
}

}  // namespace
