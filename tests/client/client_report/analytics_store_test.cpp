/*
 * Checks the preferences-backed analytics state store against a JSON file that others also write.
 * The first test mixes its calls with writes from a separate PreferencesStore on the same path;
 * the second lets an outbox write records, destroys it, and reads the file afresh. Store calls are
 * coroutines, so finishStore waits for each, up to ten seconds.
 */
#include "common/analytics/analytics_store.h"
#include "common/analytics/client_report_outbox.h"
#include "platform/preferences_store.h"
#include "report_fakes.h"
#include "support/task_await.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

template <class T>
T finishStore(QCoro::Task<T> task) {
    return awaitTask(task, 10s);
}

void finishStore(QCoro::Task<> task) {
    // The lambda captures nothing and takes the task as a parameter, so the coroutine frame owns
    // it after the temporary closure is gone. The bool result gives awaitTask a value to hand
    // back.
    auto wrapped = [](QCoro::Task<> t) -> QCoro::Task<bool> {
        co_await t;
        co_return true;
    }(std::move(task));
    awaitTask(wrapped, 10s);
}

}  // namespace

TEST(SharedPreferencesStore, ValuesSurviveAndOtherWritersAreSeen) {
    pelko::testing::TempDir dir;
    const QString path = QString::fromStdString((dir.path() / "shared_preferences.json").string());
    SharedPreferencesAnalyticsStateStore store(path);

    EXPECT_FALSE(finishStore(store.readString(u"k"_s)).has_value());
    EXPECT_TRUE(finishStore(store.writeString(u"k"_s, u"[1]"_s)));
    EXPECT_TRUE(finishStore(store.writeInt(u"n"_s, 37)));
    EXPECT_EQ(finishStore(store.readString(u"k"_s)), u"[1]"_s);
    EXPECT_EQ(finishStore(store.readInt(u"n"_s)), 37);
    EXPECT_FALSE(finishStore(store.readInt(u"k"_s)).has_value());  // a text is not an integer

    // Another part of the client writes the same file meanwhile.
    {
        PreferencesStore other(path);
        ASSERT_TRUE(other.setString(u"config"_s, u"{}"_s));
        ASSERT_TRUE(other.setInt(u"n"_s, 5));
    }
    // The store existed before n went from 37 to 5, so an answer from remembered values would fail
    // here.
    EXPECT_EQ(finishStore(store.readInt(u"n"_s)), 5);
    // Removing k must leave the other writer's config entry in the file, which the last check
    // reads through a new store.
    EXPECT_TRUE(finishStore(store.remove(u"k"_s)));
    EXPECT_FALSE(finishStore(store.readString(u"k"_s)).has_value());
    EXPECT_EQ(PreferencesStore(path).getString(u"config"_s), u"{}"_s);
}

// Records written by one run are read back by the next one from the file.
TEST(SharedPreferencesStore, OutboxListsPersistAcrossRuns) {
    pelko::testing::TempDir dir;
    const QString path = QString::fromStdString((dir.path() / "shared_preferences.json").string());
    {
        TestOutbox reports(std::make_shared<SharedPreferencesAnalyticsStateStore>(path));
        ClientReportOutbox &run = reports.outbox;
        ReportStep s;
        s.flow = u"connect"_s;
        s.flowId = u"0123456789abcdef0123456789abcdef"_s;
        s.step = u"node_reach"_s;
        s.outcome = ReportOutcome::fail;
        finishStore(run.record(s));
        finishStore(run.recordCrash(u"anr"_s, u"Hang"_s, 1));
    }
    const auto events = PreferencesStore(path).getString(ClientReportOutbox::kEventsKey);
    ASSERT_TRUE(events.has_value());
    const Json list = Json::parse(events->toStdString());
    // The crash is kept under its own key, so only the step counts here.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["step"], "node_reach");
    EXPECT_TRUE(PreferencesStore(path).getString(ClientReportOutbox::kCrashesKey).has_value());
}
