// Figures on the screens and in messages are ASCII digits 0 to 9 with a full
// stop in every language, whatever the script of the text around them: a
// Persian page once showed some figures in Persian digits and others in Latin.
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

TEST_F(NumberText, EveryLanguageWritesAsciiDigitsWithoutGrouping) {
    for (const char *locale : {"en", "fa", "ja", "ru", "zh_CN", "zh_TW"}) {
        SCOPED_TRACE(locale);
        speak(locale);
        EXPECT_EQ(numberText(12345), u"12345"_s);
        EXPECT_EQ(figureText(1.5, 1), u"1.5"_s);
        EXPECT_EQ(figureText(-3.2, 1), u"-3.2"_s);
        EXPECT_EQ(percentText(92.8), u"92.8%"_s);
        EXPECT_EQ(percentText(50, 0), u"50%"_s);
    }
}

// A routine's whole-number argument, in every catalogue.
TEST_F(NumberText, CountsInMessagesAreAsciiDigitsWithoutGrouping) {
    const AppLocalizations tr;
    speak("fa");
    EXPECT_EQ(tr.daysAgo(1000), u"1000 روز پیش"_s);
    speak("ja");
    EXPECT_EQ(tr.daysAgo(1000), u"1000日前"_s);
    speak("ru");
    EXPECT_TRUE(tr.daysAgo(1000).startsWith(u"1000 "_s)) << tr.daysAgo(1000).toStdString();
    speak("en");
    EXPECT_EQ(tr.daysAgo(1000), u"1000 days ago"_s);
}

}  // namespace
