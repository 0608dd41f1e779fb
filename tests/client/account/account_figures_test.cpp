// The figures of the account pages: tolerant numbers, byte counts, percentages,
// days left and the gateway's date-time texts.

#include "views/account/account_figures.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
namespace fig = account_figures;

namespace {

// Nothing is rounded or converted: 1.5 and true both give 0, not 1, as do null, a word and an
// absent key. The "big" entry, 5000000000, is past the 32-bit range and must come through whole.
TEST(AccountFigures, NumbersAreReadFromIntegersAndTextsAndElseAreZero) {
    const Json map = Json::parse(R"({"int": 42, "text": "1700000000", "neg": "-5", "word": "soon", "real": 1.5,
                                     "null": null, "flag": true, "big": 5000000000})");
    const std::pair<const char *, qint64> cases[] = {{"int", 42}, {"text", 1700000000}, {"neg", -5},
                                                     {"word", 0}, {"real", 0},          {"null", 0},
                                                     {"flag", 0}, {"big", 5000000000},  {"missing", 0}};
    for (const auto &[key, expected] : cases) EXPECT_EQ(fig::intSafe(map, key), expected) << key;
}

// The second argument is the index of the largest unit allowed, counted from B as 0: 4 is TB and 5
// is PB. So 2 PiB reads 2048.00 TB under a limit of 4 and 2.00 PB under 5.
TEST(AccountFigures, BytesTakeTwoDecimalsAndStopAtTheLargestUnit) {
    struct Case {
        qint64 bytes;
        int largest;
        QString text;
    };
    const qint64 pib = qint64(1) << 50;
    const Case cases[] = {
        {0, 4, u"0 B"_s},
        {-3, 4, u"0 B"_s},
        {500, 4, u"500.00 B"_s},
        {1536, 4, u"1.50 KB"_s},
        {900 * 1024 * 1024, 4, u"900.00 MB"_s},
        {qint64(1) << 30, 4, u"1.00 GB"_s},
        {2 * pib, 4, u"2048.00 TB"_s},  // the account page stops at TB
        {2 * pib, 5, u"2.00 PB"_s},     // the detail page goes on to PB
    };
    for (const auto &k : cases)
        EXPECT_EQ(fig::formatBytes(k.bytes, k.largest), k.text) << k.bytes << " up to " << k.largest;
}

// 900 / 1024 is 0.8789, written 87.9%. 3000 of 1024 is held at 1 and -10 of 100 at 0; a total of
// zero gives 0 instead of a division.
TEST(AccountFigures, TheRatioIsClampedAndWrittenWithOneDecimal) {
    EXPECT_EQ(fig::percentText(fig::usageRatio(900, 1024)), u"87.9%"_s);
    EXPECT_EQ(fig::percentText(fig::usageRatio(3000, 1024)), u"100.0%"_s);
    EXPECT_EQ(fig::percentText(fig::usageRatio(3000, 0)), u"0.0%"_s);
    EXPECT_EQ(fig::percentText(fig::usageRatio(-10, 100)), u"0.0%"_s);
}

// Minutes are dropped first, then hours are rounded up to days: 23 h 59 min is 23 hours, so 1 day;
// 30 minutes is 0 hours, so 0 days though not yet expired; 73 hours make 4 days. A moment of zero
// or below counts as not expired, with no days left.
TEST(AccountFigures, DaysLeftCountWholeHoursRoundedUpToDays) {
    // The current time is passed in, so the results do not depend on the machine's clock.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, QTimeZone::utc());
    const qint64 t = now.toSecsSinceEpoch();
    struct Case {
        const char *name;
        qint64 at;
        qint64 days;
        bool expired;
    };
    const Case cases[] = {
        {"23 h 59 min", t + 23 * 3600 + 59 * 60, 1, false},
        {"30 min", t + 30 * 60, 0, false},
        {"3 days", t + 3 * 86400, 3, false},
        {"3 days and a minute", t + 3 * 86400 + 60, 3, false},
        {"3 days and an hour", t + 3 * 86400 + 3600, 4, false},
        {"a second ago", t - 1, 0, true},
        {"zero", 0, 0, false},
        {"negative", -100, 0, false},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(fig::remainingDays(k.at, now), k.days);
        EXPECT_EQ(fig::isExpired(k.at, now), k.expired);
    }
}

}  // namespace
