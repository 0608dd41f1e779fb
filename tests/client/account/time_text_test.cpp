#include "views/shared/time_text.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using time_text::Part;

const time_text::Reader kEnglishUtc{QLocale(u"en_US"_s), QTimeZone::utc()};

TEST(TimeText, EveryWayAnAnswerWritesAnInstantReadsTheSame) {
    struct Case {
        const char *name;
        Json value;
        Part part;
        QString text;
    };
    const Case cases[] = {
        {"seconds", 1800031855, Part::DateAndTime, u"1/15/2027 4:50 PM"_s},
        {"seconds, date only", 1800031855, Part::DateOnly, u"1/15/2027"_s},
        {"milliseconds", 1800031855123, Part::DateAndTime, u"1/15/2027 4:50 PM"_s},
        {"seconds as text", " 1800031855 ", Part::DateAndTime, u"1/15/2027 4:50 PM"_s},
        {"milliseconds as text", "1800031855000", Part::DateOnly, u"1/15/2027"_s},
        {"seconds with a fraction", 1800031855.5, Part::DateAndTime, u"1/15/2027 4:50 PM"_s},
        {"ISO in UTC", "2027-01-15T16:50:55Z", Part::DateAndTime, u"1/15/2027 4:50 PM"_s},
        {"ISO with milliseconds and an offset", "2027-01-15T18:50:55.250+02:00", Part::DateAndTime,
         u"1/15/2027 4:50 PM"_s},
        {"date and time with a blank", "2026-12-01 09:30", Part::DateAndTime, u"12/1/2026 9:30 AM"_s},
        {"date and time, date only", "2026-12-31 23:59:00", Part::DateOnly, u"12/31/2026"_s},
        {"a date alone never gains a midnight", "2026-11-02", Part::DateAndTime, u"11/2/2026"_s},
        {"null", nullptr, Part::DateAndTime, u"Unknown"_s},
        {"blank text", "   ", Part::DateOnly, u"Unknown"_s},
        {"zero", 0, Part::DateAndTime, u"Unknown"_s},
        {"negative", -5, Part::DateAndTime, u"Unknown"_s},
        {"zero as text", "0", Part::DateAndTime, u"Unknown"_s},
        {"unreadable text stays as written", " 31.12.26 ", Part::DateOnly, u"31.12.26"_s},
        {"a year alone stays as written", "2027", Part::DateOnly, u"2027"_s},
        {"a small count stays as written", 86400, Part::DateOnly, u"86400"_s},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(time_text::instantText(&k.value, k.part, u"Unknown"_s, kEnglishUtc), k.text);
    }
    EXPECT_EQ(time_text::instantText(static_cast<const Json *>(nullptr), Part::DateAndTime, u"Unknown"_s, kEnglishUtc),
              u"Unknown"_s);
    EXPECT_EQ(time_text::instantText(QDateTime(), Part::DateAndTime, u"Unknown"_s, kEnglishUtc), u"Unknown"_s);
}

TEST(TimeText, TheUsersLanguageWritesTheDateItsWayWithTheYearWhole) {
    struct Case {
        const char *locale;
        QString text;
    };
    const Case cases[] = {
        {"en_US", u"1/15/2027 4:50 PM"_s},
        {"ru_RU", u"15.01.2027 16:50"_s},
        {"ja_JP", u"2027/01/15 16:50"_s},
        {"zh_CN", u"2027/1/15 16:50"_s},
        // The day period comes from the language's own words, never a stray letter.
        {"zh_TW", u"2027/1/15 下午4:50"_s},
        // Persian digits throughout, none left Latin.
        {"fa", u"۲۰۲۷/۱/۱۵ ۱۶:۵۰"_s},
    };
    const Json seconds = 1800031855;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.locale);
        const time_text::Reader reader{QLocale(QString::fromLatin1(k.locale)), QTimeZone::utc()};
        EXPECT_EQ(time_text::instantText(&seconds, Part::DateAndTime, u"?"_s, reader), k.text);
    }
}

TEST(TimeText, TheInstantMovesToTheReadersZoneButAZonelessTextStaysAsWritten) {
    const time_text::Reader tallinn{QLocale(u"ru_RU"_s), QTimeZone(QByteArrayLiteral("Europe/Tallinn"))};
    const Json utcText = "2026-12-16T22:30:00Z";
    const Json zoneless = "2026-12-16 22:30";
    const Json seconds = 1797439855;  // 16:50:55 UTC
    EXPECT_EQ(time_text::instantText(&utcText, Part::DateAndTime, u"?"_s, tallinn), u"17.12.2026 00:30"_s);
    EXPECT_EQ(time_text::instantText(&utcText, Part::DateOnly, u"?"_s, tallinn), u"17.12.2026"_s);
    EXPECT_EQ(time_text::instantText(&zoneless, Part::DateAndTime, u"?"_s, tallinn), u"16.12.2026 22:30"_s);
    EXPECT_EQ(time_text::instantText(&seconds, Part::DateAndTime, u"?"_s, tallinn), u"16.12.2026 18:50"_s);
}

}  // namespace
