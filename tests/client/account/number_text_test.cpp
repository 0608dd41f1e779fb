// Figures as a person reads them in each language: the language's digits and
// decimal mark, whether a screen formats the number itself or a lower layer
// wrote it into a text with Latin digits. Persian once read "3 روز پیش"
// beside "۱ ساعت پیش", and Latin sizes beside Persian dates.
#include "l10n/app_localizations.h"
#include "views/shared/number_text.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class NumberText : public ::testing::Test {
protected:
    static void speak(const char *locale) {
        AppLocalizations::load(*Locale::fromSettingText(QString::fromLatin1(locale)));
    }
    void TearDown() override { speak("en"); }
};

TEST_F(NumberText, EachLanguageWritesItsOwnDigitsAndMarks) {
    struct Case {
        const char *locale;
        QString count, figure, negative, percent, wholePercent, composed;
    };
    // The composed text keeps addresses' and names' letters; only its
    // figures change. A Persian sign is held left to right with its figure, so
    // a right-to-left line cannot move it behind the digits.
    const Case cases[] = {
        {"en", u"12,345"_s, u"1.5"_s, u"-3.2"_s, u"92.8%"_s, u"50%"_s, u"4.2MB  ·  v1.10 · 3 days"_s},
        {"fa", u"۱۲٬۳۴۵"_s, u"۱٫۵"_s, u"\u200E−۳٫۲"_s, u"۹۲٫۸٪"_s, u"۵۰٪"_s, u"۴٫۲MB  ·  v۱٫۱۰ · ۳ days"_s},
        {"ru", u"12\u00A0345"_s, u"1,5"_s, u"-3,2"_s, u"92,8%"_s, u"50%"_s, u"4,2MB  ·  v1,10 · 3 days"_s},
        {"zh_CN", u"12,345"_s, u"1.5"_s, u"-3.2"_s, u"92.8%"_s, u"50%"_s, u"4.2MB  ·  v1.10 · 3 days"_s},
        {"ja", u"12,345"_s, u"1.5"_s, u"-3.2"_s, u"92.8%"_s, u"50%"_s, u"4.2MB  ·  v1.10 · 3 days"_s},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.locale);
        speak(k.locale);
        EXPECT_EQ(numberText(12345), k.count);
        EXPECT_EQ(figureText(1.5, 1), k.figure);
        EXPECT_EQ(figureText(-3.2, 1), k.negative);
        EXPECT_EQ(percentText(92.8), k.percent);
        EXPECT_EQ(percentText(50, 0), k.wholePercent);
        EXPECT_EQ(localDigits(u"4.2MB  ·  v1.10 · 3 days"_s), k.composed);
        // A trailing full stop stays one: it stands between no two digits.
        EXPECT_EQ(localDigits(u"3."_s).right(1), u"."_s);
    }
}

TEST_F(NumberText, CountsInMessagesTakeTheLanguagesDigitsWithoutGrouping) {
    speak("fa");
    const AppLocalizations tr;
    EXPECT_EQ(tr.daysAgo(1000), u"۱۰۰۰ روز پیش"_s);
    speak("en");
    EXPECT_EQ(tr.daysAgo(1000), u"1000 days ago"_s);
}

}  // namespace
