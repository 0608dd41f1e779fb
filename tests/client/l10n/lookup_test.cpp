/*
 * Checks how a loaded locale decides which text the client shows: its canonical name, the
 * catalogue found for it, the English defaults when there is none, and the plural category behind
 * a count. AppLocalizations::load sets shared state that the l10n functions and the
 * AppLocalizations objects then read, so a test that depends on the locale loads its own before it
 * asks for texts. The tests of findExact and pluralCategory pass a locale name directly and need
 * no load.
 */
#include "l10n/app_localizations.h"
#include "l10n/intl/messages_all.h"
#include "l10n/locale_name.h"
#include "l10n/plural_rules.h"
#include "l10n_test_text.h"

#include <gtest/gtest.h>

namespace {

TEST(LookupTest, LoadSetsTheCanonicalNameAndReachesEnglishThroughTheLanguage) {
    AppLocalizations::load(L("en", "US"));
    EXPECT_EQ(l10n::currentLocaleName(), S("en_US"));
    EXPECT_TRUE(registeredLocaleNames().contains(S("en")));
    AppLocalizations tr;
    EXPECT_EQ(tr.pasteFromClipboard(), S("Paste from clipboard"));
    // The text itself serves as the key: "global" finds "Global", while a text that is no key
    // comes back unchanged.
    EXPECT_EQ(l10n::messageForText(S("global")), S("Global"));
    EXPECT_EQ(l10n::messageForText(S("zh_CN")), S("Simplified Chinese"));
    // No catalogue has a "fa" key, so the name shows as it is.
    EXPECT_EQ(l10n::messageForText(S("fa")), S("fa"));
    EXPECT_EQ(l10n::messageForText(S("not a key")), S("not a key"));
}

// The old region DD becomes DE in the name, the script goes before the region although L takes it
// last, and an empty region leaves no trailing underscore.
TEST(LookupTest, LoadNamesFollowTheLocale) {
    const std::pair<Locale, const char *> cases[] = {
        {L("zh", ""), "zh"},      {L("de", "DD"), "de_DE"}, {L("zh", "HK", "Hant"), "zh_Hant_HK"},
        {L("fr", "FR"), "fr_FR"}, {L("en"), "en"},
    };
    for (const auto &[locale, name] : cases) {
        AppLocalizations::load(locale);
        EXPECT_EQ(l10n::currentLocaleName(), S(name));
    }
}

TEST(LookupTest, LocaleWithoutCatalogueGivesEnglishDefaults) {
    AppLocalizations::load(L("fr", "FR"));
    AppLocalizations tr;
    EXPECT_EQ(tr.pasteFromClipboard(), S("Paste from clipboard"));
    EXPECT_EQ(tr.emptyTip(S("Password")), S("Password cannot be empty"));
    // False means that no catalogue was found for the name, so the texts above are defaults.
    EXPECT_FALSE(initializeMessages(S("fr_FR")));
}

// The English fallback forms are English words: English rules choose between
// them, not the rules of the locale that has no catalogue.
TEST(LookupTest, EnglishFallbackFormsFollowEnglishRules) {
    struct Case {
        Locale locale;
        int count;
        const char *expected;
    };
    // Ukrainian would call 3 few, a form English does not have; 1 in French and 2 in German fall
    // the same way under both rules.
    const Case cases[] = {
        {L("fr", "FR"), 0, "0 minutes ago"},                                         // French: 0 is "one"
        {L("fr", "FR"), 1, "1 minute ago"},  {L("uk", "UA"), 21, "21 minutes ago"},  // Ukrainian: 21 is "one"
        {L("uk", "UA"), 3, "3 minutes ago"}, {L("de"), 2, "2 minutes ago"},
    };
    for (const Case &c : cases) {
        AppLocalizations::load(c.locale);
        EXPECT_EQ(AppLocalizations().minutesAgo(c.count), S(c.expected)) << c.locale.name().toStdString();
    }
}

TEST(LookupTest, EnglishCatalogueCountMessages) {
    AppLocalizations::load(L("en"));
    AppLocalizations tr;
    // The texts are built while the table is filled, so the load has to come first. Only 1 takes
    // the singular, so 21 hours stays plural, and 1000 gets no thousands separator.
    const std::pair<QString, const char *> cases[] = {
        {tr.minutesAgo(1), "1 minute ago"},    {tr.minutesAgo(0), "0 minutes ago"}, {tr.minutesAgo(5), "5 minutes ago"},
        {tr.hoursAgo(1), "1 hour ago"},        {tr.hoursAgo(21), "21 hours ago"},   {tr.daysAgo(1), "1 day ago"},
        {tr.daysAgo(29), "29 days ago"},       {tr.monthsAgo(12), "12 months ago"}, {tr.yearsAgo(1), "1 year ago"},
        {tr.yearsAgo(1000), "1000 years ago"},
    };
    for (const auto &[got, want] : cases) EXPECT_EQ(got, S(want));
}

TEST(LookupTest, CatalogueFoundOnlyByExactNameOrCanonicalForm) {
    EXPECT_EQ(findExact(S("zh_cn")), nullptr);
    EXPECT_EQ(findExact(S("EN")), nullptr);
    // Stops the test here on null, because the next two checks dereference the result.
    ASSERT_NE(findExact(S("en")), nullptr);
    EXPECT_EQ(findExact(S("en"))->localeName(), S("en"));
    EXPECT_EQ(findExact(S("en"))->size(), 877);
    // A region without its own catalogue leads to the very object registered for the language, not
    // to a copy.
    EXPECT_EQ(findGeneratedMessagesFor(S("en_GB")), findExact(S("en")));
    EXPECT_EQ(findGeneratedMessagesFor(S("xx")), nullptr);
}

TEST(LookupTest, MissingKeyGivesTheCallersDefaultNotAnotherCatalogue) {
    AppLocalizations::load(L("en"));
    EXPECT_EQ(l10n::messageForKey(S("built-in"), S("noSuchKey")), S("built-in"));
}

TEST(LookupTest, EveryInstanceHearsEveryLoadAndGivesTheSameTexts) {
    // Kept so that it can be compared and asked for texts after the second load has replaced it as
    // the current one.
    auto first = AppLocalizations::load(L("en"));
    AppLocalizations a;
    AppLocalizations b;
    int heardA = 0;
    int heardB = 0;
    // Connected after the first load, so only the second one is counted and each counter must end
    // at exactly 1.
    QObject::connect(&a, &AppLocalizations::languageChanged, [&] { ++heardA; });
    QObject::connect(&b, &AppLocalizations::languageChanged, [&] { ++heardB; });
    auto second = AppLocalizations::load(L("fr", "FR"));
    EXPECT_EQ(heardA, 1);
    EXPECT_EQ(heardB, 1);
    EXPECT_NE(first, second);
    EXPECT_EQ(AppLocalizations::current(), second);
    // The fr_FR load falls back to English, so both objects still give the same text.
    EXPECT_EQ(a.nullTip(S("logs")), first->nullTip(S("logs")));
    EXPECT_EQ(a.nullTip(S("logs")), S("No logs yet"));
}

struct PluralCase {
    const char *locale;
    qint64 count;
    PluralCategory expected;
};

TEST(PluralRulesTest, CategoriesOfTheCountsTheClientUses) {
    // Russian looks at the last digits: 21 is one and 24 is few, yet 11 is many although it ends
    // in 1. Japanese and Chinese have a single category, so even 1 is other.
    const PluralCase cases[] = {
        {"en_US", 1, PluralCategory::One},
        {"en_US", 0, PluralCategory::Other},
        {"en", 21, PluralCategory::Other},
        {"ru", 1, PluralCategory::One},
        {"ru", 21, PluralCategory::One},
        {"ru", 3, PluralCategory::Few},
        {"ru", 24, PluralCategory::Few},
        {"ru", 5, PluralCategory::Many},
        {"ru", 11, PluralCategory::Many},
        {"ru", 59, PluralCategory::Many},
        {"uk_UA", 21, PluralCategory::One},
        {"fr_FR", 0, PluralCategory::One},
        {"fa", 1, PluralCategory::One},
        {"fa", 2, PluralCategory::Other},
        {"ja", 1, PluralCategory::Other},
        {"zh_CN", 1, PluralCategory::Other},
        {"zh_TW", 5, PluralCategory::Other},
        // No rules of its own: ICU's root rules give other.
        {"xx", 1, PluralCategory::Other},
    };
    for (const PluralCase &c : cases)
        EXPECT_EQ(pluralCategory(S(c.locale), c.count), c.expected) << c.locale << " " << c.count;
}

}  // namespace
