/*
 * Checks how an instant becomes display text, for counts of seconds or milliseconds, gateway
 * strings, JSON null, a null pointer and an invalid QDateTime. Each call passes the part wanted,
 * the fallback text and the zone, so the results don't depend on the machine's own zone. The
 * language is the one shared state: one test loads several in turn and ends on English.
 */
#include "views/shared/time_text.h"

#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using time_text::Part;

const QTimeZone kUtc = QTimeZone::utc();

// A count is an instant written "yyyy-MM-dd hh:mm"; the gateway's own text is
// its wording and stays as written, only cut to the date where a date alone
// is shown.
TEST(TimeText, ACountBecomesADateAndTheGatewaysTextStaysAsWritten) {
    struct Case {
        const char *name;
        Json value;
        Part part;
        QString text;
    };
    // 1800031855 is 2027-01-15 16:50:55 UTC, and the expected 16:50 shows that seconds are cut,
    // not rounded. Zero and negative counts give the fallback, while a small positive one such as
    // 86400 keeps its digits instead of becoming a day in 1970.
    const Case cases[] = {
        {"seconds", 1800031855, Part::DateAndTime, u"2027-01-15 16:50"_s},
        {"seconds, date only", 1800031855, Part::DateOnly, u"2027-01-15"_s},
        {"milliseconds", 1800031855123, Part::DateAndTime, u"2027-01-15 16:50"_s},
        {"seconds as text", " 1800031855 ", Part::DateAndTime, u"2027-01-15 16:50"_s},
        {"milliseconds as text", "1800031855000", Part::DateOnly, u"2027-01-15"_s},
        {"seconds with a fraction", 1800031855.5, Part::DateAndTime, u"2027-01-15 16:50"_s},
        {"an early hour keeps its zero", 1799996700, Part::DateAndTime, u"2027-01-15 07:05"_s},
        {"the gateway's text", "2027-01-15T16:50:55Z", Part::DateAndTime, u"2027-01-15T16:50:55Z"_s},
        {"date and time, date only", "2026-12-31 23:59:00", Part::DateOnly, u"2026-12-31"_s},
        {"date and time shown whole", "2026-12-31 23:59:00", Part::DateAndTime, u"2026-12-31 23:59:00"_s},
        {"shorter than a date, date only", " 31.12.26 ", Part::DateOnly, u"31.12.26"_s},
        {"null", nullptr, Part::DateAndTime, u"Unknown"_s},
        {"blank text", "   ", Part::DateOnly, u"Unknown"_s},
        {"zero", 0, Part::DateAndTime, u"Unknown"_s},
        {"negative", -5, Part::DateAndTime, u"Unknown"_s},
        {"zero as text", "0", Part::DateAndTime, u"Unknown"_s},
        {"a year alone stays as written", "2027", Part::DateOnly, u"2027"_s},
        {"a small count stays as written", 86400, Part::DateOnly, u"86400"_s},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(time_text::instantText(&k.value, k.part, u"Unknown"_s, kUtc), k.text);
    }
    // The cast gives the null its pointer type, so this is a missing value; the "null" case above
    // is a present value holding JSON null.
    EXPECT_EQ(time_text::instantText(static_cast<const Json *>(nullptr), Part::DateAndTime, u"Unknown"_s, kUtc),
              u"Unknown"_s);
    EXPECT_EQ(time_text::instantText(QDateTime(), Part::DateAndTime, u"Unknown"_s, kUtc), u"Unknown"_s);
}

// Every language writes the same form with ASCII digits.
TEST(TimeText, EveryLanguageWritesTheSameForm) {
    const Json seconds = 1800031855;
    for (const char *locale : {"en", "fa", "ja", "ru", "zh_CN", "zh_TW"}) {
        SCOPED_TRACE(locale);
        AppLocalizations::load(*Locale::fromSettingText(QString::fromLatin1(locale)));
        EXPECT_EQ(time_text::instantText(&seconds, Part::DateAndTime, u"?"_s, kUtc), u"2027-01-15 16:50"_s);
    }
    // The loaded language outlives the loop, so English is put back for tests that run later in
    // the same process.
    AppLocalizations::load(*Locale::fromSettingText(u"en"_s));
}

// Tallinn is two hours ahead of UTC in December, so 22:30 on the 16th becomes 00:30 on the 17th;
// the date alone must move too, which shows that the zone is applied before the cut.
TEST(TimeText, AnInstantIsShownInTheReadersZone) {
    const QTimeZone tallinn(QByteArrayLiteral("Europe/Tallinn"));
    const Json seconds = 1797460200;  // 2026-12-16 22:30 UTC
    EXPECT_EQ(time_text::instantText(&seconds, Part::DateAndTime, u"?"_s, tallinn), u"2026-12-17 00:30"_s);
    EXPECT_EQ(time_text::instantText(&seconds, Part::DateOnly, u"?"_s, tallinn), u"2026-12-17"_s);
}

}  // namespace
