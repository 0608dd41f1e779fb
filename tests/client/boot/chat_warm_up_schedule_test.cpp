// The support chat's warm-up schedule on a fake clock: at most one attempt a
// day, none within a week of a success, the attempt's time stored before the
// warm-up starts, and the success stamp only after a complete warm-up.

#include "application/boot/chat_warm_up_schedule.h"
#include "platform/preferences_store.h"
#include "support/fake_clock.h"

#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kHour = 3'600'000;
constexpr qint64 kDay = 24 * kHour;
// The stamps' names in the preferences file, which earlier runs and backups hold.
const QString kAttempt = u"crisp_warm_attempt_ts"_s;
const QString kSuccess = u"crisp_warm_ok_ts"_s;

TEST(ChatWarmUpSchedule, ADayBetweenAttemptsAndAWeekAfterASuccess) {
    struct Case {
        const char *name;
        std::optional<qint64> attemptAgo;  // none: never attempted
        std::optional<qint64> successAgo;  // none: never warmed
        bool warmUpWorks;
        bool runs;
        bool successRenewed;
    };
    const Case cases[] = {
        {"never before", std::nullopt, std::nullopt, true, true, true},
        {"attempted 23 hours ago", 23 * kHour, std::nullopt, true, false, false},
        {"attempted 25 hours ago, warmed 6 days ago", 25 * kHour, 6 * kDay, true, false, false},
        {"attempted 25 hours ago, warmed 8 days ago", 25 * kHour, 8 * kDay, true, true, true},
        {"a warm-up that fails keeps the old success", 25 * kHour, 8 * kDay, false, true, false},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        pelko::testing::FakeClock clock(QDateTime::currentDateTimeUtc());
        const qint64 now = clock.nowMSecsSinceEpoch();
        QTemporaryDir dir;
        PreferencesStore prefs(dir.filePath(u"shared_preferences.json"_s));
        if (k.attemptAgo) {
            ASSERT_TRUE(prefs.setInt(kAttempt, now - *k.attemptAgo));
        }
        if (k.successAgo) {
            ASSERT_TRUE(prefs.setInt(kSuccess, now - *k.successAgo));
        }
        const std::optional<qint64> oldSuccess = prefs.getInt(kSuccess);

        int warmUps = 0;
        std::optional<qint64> attemptSeenDuringWarmUp;
        const auto warmUp = [&]() -> QCoro::Task<bool> {
            ++warmUps;
            attemptSeenDuringWarmUp = prefs.getInt(kAttempt);
            co_return k.warmUpWorks;
        };
        ChatWarmUpSchedule schedule(prefs, warmUp);
        EXPECT_EQ(QCoro::waitFor(schedule.run()), k.runs);
        EXPECT_EQ(warmUps, k.runs ? 1 : 0);
        if (k.runs) {
            EXPECT_EQ(attemptSeenDuringWarmUp, now) << "the attempt is stored before the warm-up";
            EXPECT_EQ(prefs.getInt(kAttempt), now);
        }
        EXPECT_EQ(prefs.getInt(kSuccess), k.successRenewed ? std::optional<qint64>(now) : oldSuccess);
    }
}

}  // namespace
