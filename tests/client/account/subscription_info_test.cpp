// The subscription bar's figures: nothing without a quota, the used share
// unclamped, the traffic units and the expiry or its absence.

#include "views/subscription/subscription_info_text.h"

#include <QDateTime>
#include <QTimeZone>
#include <QVariantMap>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Checks the one line and the used share that the subscription bar makes from a record of four
// figures, or from none. Each case sets a record on a new text object and reads back whether it
// shows, its ratio and its line.
constexpr qint64 kGiB = qint64(1) << 30;

QVariantMap record(qint64 upload, qint64 download, qint64 total, qint64 expire) {
    return {{u"upload"_s, upload}, {u"download"_s, download}, {u"total"_s, total}, {u"expire"_s, expire}};
}

TEST(SubscriptionInfo, ShowsTheUsedShareOfTheQuotaAndTheExpiry) {
    // Late evening in local time, so in a zone west of Greenwich a date read as UTC would come out
    // as 8 March.
    const qint64 expire = QDateTime(QDate(2027, 3, 7), QTime(23, 30), QTimeZone::systemTimeZone()).toSecsSinceEpoch();
    struct Case {
        const char *name;
        QVariant info;
        bool shown;
        double ratio;
        QString line;
    };
    // The third case is (1 + 0.5) / 100 = 0.015. Over the quota, 3 / 2 stays 1.5, and an expiry of
    // 0 means none.
    const Case cases[] = {
        {"nothing", QVariant(), false, 0, QString()},
        {"no quota, whatever else", record(5 * kGiB, 1, 0, expire), false, 0, QString()},
        {"1.5 GiB of 100 GiB", record(kGiB, kGiB / 2, 100 * kGiB, expire), true, 0.015,
         u"1.5GB / 100GB · 2027-03-07"_s},
        {"no expiry", record(0, 512, 1024, 0), true, 0.5, u"512B / 1KB · Long term effective"_s},
        {"over the quota: the true figures", record(3 * kGiB, 0, 2 * kGiB, 0), true, 1.5,
         u"3GB / 2GB · Long term effective"_s},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        SubscriptionInfoText text;
        text.setInfo(k.info);
        EXPECT_EQ(text.shown(), k.shown);
        EXPECT_DOUBLE_EQ(text.ratio(), k.ratio);
        EXPECT_EQ(text.line(), k.line);
    }
}

}  // namespace
