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

TEST_F(AnalyticsPersistence, ASteadyStreamIsWrittenEveryDelayNotPostponedByEachEvent) {
    auto a = quietClient();
    std::vector<qsizetype> storedAfter;
    for (int i = 0; i < 10; ++i) {
        a->track(u"e"_s);
        advance(*a, 100ms);
        storedAfter.push_back(storedCount());
    }
    // The first event arms the write for 250 ms; each write's first later
    // event arms the next (at 550 and 850 ms).
    EXPECT_EQ(storedAfter, (std::vector<qsizetype>{0, 0, 3, 3, 3, 6, 6, 6, 9, 9}));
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
