/*
 * Follows a language choice from raw text to the locale the screens use. Names are brought into
 * one form and matched against catalogue names, setting texts are parsed into Locale values, and
 * environment variables are turned into the system's list of wishes. The resolution tests then
 * combine these: the setting or the system list becomes the request, and the request is resolved
 * against the supported locales. The tests are tables of input and expected result and share no
 * state.
 */
#include "l10n/app_localization_delegate.h"
#include "l10n/locale.h"
#include "l10n/locale_name.h"
#include "l10n/locale_resolution.h"
#include "platform/locales/linux/env_preferred_locales.h"
#include "l10n_test_text.h"

#include <gtest/gtest.h>

#include <QHash>

namespace {

TEST(LocaleNameTest, CanonicalLocaleName) {
    // A hyphen becomes an underscore and the country is put in capitals, while the language keeps
    // its case: "EN_us" gives "EN_US". Names without a separator come back as they are, apart from
    // "C", which has a name of its own.
    const std::pair<const char *, const char *> cases[] = {
        {"C", "en_ISO"},        {"en", "en"},           {"zh-cn", "zh_CN"},
        {"en_us", "en_US"},     {"EN_us", "EN_US"},     {"zh_Hant_HK", "zh_Hant_HK"},
        {"fil-ph", "fil_PH"},   {"en_GB", "en_GB"},     {"abcd", "abcd"},
        {"zh-Hant", "zh_Hant"}, {"english", "english"}, {"zh_cn", "zh_CN"},
    };
    for (const auto &[in, out] : cases) EXPECT_EQ(canonicalLocaleName(S(in)), S(out)) << in;
}

TEST(LocaleNameTest, ShortLocaleName) {
    // Keeps what stands before the first separator, in small letters. A name without a separator
    // is returned whole, however long.
    const std::pair<const char *, const char *> cases[] = {
        {"zh_Hant_HK", "zh"}, {"en_US", "en"}, {"fil-PH", "fil"}, {"EN", "en"}, {"x", "x"}, {"english", "english"},
    };
    for (const auto &[in, out] : cases) EXPECT_EQ(shortLocaleName(S(in)), S(out)) << in;
}

TEST(LocaleNameTest, MatchAgainstTheSixCatalogueNames) {
    // Chinese is present only with a country, so plain "zh" and "zh_HK" match nothing: the step
    // from "zh_HK" down to "zh" finds no catalogue. "en_US" does reach "en" that way.
    const QStringList known = {S("en"), S("fa"), S("ja"), S("ru"), S("zh_CN"), S("zh_TW")};
    auto isKnown = [&](const QString &n) { return known.contains(n); };
    const std::pair<const char *, const char *> cases[] = {
        {"en", "en"}, {"en_US", "en"}, {"zh-cn", "zh_CN"}, {"zh_TW", "zh_TW"}, {"zh_Hant_HK", ""}, {"zh_HK", ""},
        {"zh", ""},   {"ru_UA", "ru"}, {"fr_FR", ""},      {"ja-JP", "ja"},    {"zh_cn", "zh_CN"}, {"fa_IR", "fa"},
    };
    for (const auto &[in, out] : cases) {
        const auto match = matchLocaleName(S(in), isKnown);
        // An empty expected text stands for no match.
        EXPECT_EQ(match.value_or(QString()), S(out)) << in;
    }
}

TEST(LocaleNameTest, OldAndNewLanguageCodesAreBothTried) {
    // Accepts the new code only, so a match proves that "iw_IL" was also tried as "he_IL".
    auto onlyHe = [](const QString &n) { return n == u"he_IL"; };
    EXPECT_EQ(matchLocaleName(S("iw_IL"), onlyHe).value_or(QString()), S("he_IL"));
    // When the name itself is refused, the literal name "fallback" is offered to the predicate as
    // well.
    auto fallback = [](const QString &n) { return n == u"fallback"; };
    EXPECT_EQ(matchLocaleName(S("xx"), fallback).value_or(QString()), S("fallback"));
}

TEST(LocaleTest, NameUsesCanonicalCodes) {
    EXPECT_EQ(L("en", "US").name(), S("en_US"));
    // Outdated country and language codes are replaced when the name is built: DD becomes DE, iw
    // becomes he. An empty country, as in L("zh", ""), leaves no trailing underscore.
    EXPECT_EQ(L("de", "DD").name(), S("de_DE"));
    EXPECT_EQ(L("iw", "IL").name(), S("he_IL"));
    EXPECT_EQ(L("zh", "HK", "Hant").name(), S("zh_Hant_HK"));
    EXPECT_EQ(L("zh", "").name(), S("zh"));
    EXPECT_EQ(L("yuu").name(), S("yug"));
    EXPECT_EQ(L("zh", "ZR").name(), S("zh_CD"));
}

TEST(LocaleTest, FromSettingText) {
    EXPECT_EQ(Locale::fromSettingText(std::nullopt), std::nullopt);
    EXPECT_EQ(Locale::fromSettingText(S("en")), L("en"));
    EXPECT_EQ(Locale::fromSettingText(S("zh_CN")), L("zh", "CN"));
    EXPECT_EQ(Locale::fromSettingText(S("zh_Hant_HK")), L("zh", "HK", "Hant"));
    // One part is the language, two are language and country, three are language, script and
    // country. Four parts are refused as a whole, not cut down to the first three.
    EXPECT_EQ(Locale::fromSettingText(S("a_b_c_d")), std::nullopt);
    // The country after the underscore is empty but present, which L() builds from "" as opposed
    // to a null pointer.
    EXPECT_EQ(Locale::fromSettingText(S("zh_")), L("zh", ""));
}

struct ResolveCase {
    const char *name;
    QList<Locale> requested;
    Locale expected;
};

TEST(LocaleResolutionTest, ResolveUiLocale) {
    // The order of the requests matters. zh-HK alone matches by language and gives zh_CN, but
    // followed by zh-TW the exact match wins, and followed by en the Chinese match stays. The
    // country alone counts only as a late resort: de-TW gives zh_TW. When nothing matches, the
    // result is English.
    const ResolveCase cases[] = {
        {"empty list gives English", {}, L("en")},
        {"en-GB", {L("en", "GB")}, L("en")},
        {"zh-HK alone", {L("zh", "HK")}, L("zh", "CN")},
        {"zh-HK then zh-TW", {L("zh", "HK"), L("zh", "TW")}, L("zh", "TW")},
        {"fr-FR then ja-JP", {L("fr", "FR"), L("ja", "JP")}, L("ja")},
        {"fr-FR alone", {L("fr", "FR")}, L("en")},
        {"setting de", {L("de")}, L("en")},
        {"zh-Hant-HK", {L("zh", "HK", "Hant")}, L("zh", "CN")},
        {"exact zh_TW returns the request", {L("zh", "TW")}, L("zh", "TW")},
        {"zh-HK then en: language match at once", {L("zh", "HK"), L("en")}, L("zh", "CN")},
        {"de-TW falls back to the country", {L("de", "TW")}, L("zh", "TW")},
        {"fa", {L("fa")}, L("fa")},
        {"ru-RU", {L("ru", "RU")}, L("ru")},
    };
    for (const ResolveCase &c : cases)
        EXPECT_EQ(resolveUiLocale(c.requested, supportedLocales()), c.expected) << c.name;
}

TEST(LocaleResolutionTest, SupportedLocalesInOrder) {
    // Lists are equal only with the same order, so moving an entry fails here too.
    const QList<Locale> expected = {L("en"), L("fa"), L("ja"), L("ru"), L("zh", "CN"), L("zh", "TW")};
    EXPECT_EQ(supportedLocales(), expected);
}

TEST(LocaleResolutionTest, SettingWinsOverSystemAndUnparsableSettingFollowsSystem) {
    const QList<Locale> system = {L("fr", "FR"), L("ja", "JP")};
    struct Row {
        const char *name;
        std::optional<QString> setting;
        QList<Locale> system;
        Locale expected;
    };
    const Row rows[] = {
        {"the setting", S("zh_TW"), system, L("zh", "TW")},
        {"no setting: the first system locale the client speaks", std::nullopt, system, L("ja")},
        {"an unparsable setting follows the system", S("a_b_c_d"), system, L("ja")},
        {"Taiwan", std::nullopt, {L("zh", "TW"), L("en", "US")}, L("zh", "TW")},
        {"Hong Kong: Chinese, never English with Chinese pieces", std::nullopt, {L("zh", "HK")}, L("zh", "CN")},
        {"nothing the client speaks", std::nullopt, {L("fr", "FR")}, L("en")},
        {"no system list", std::nullopt, {}, L("en")},
    };
    for (const Row &r : rows) EXPECT_EQ(screensLocale(r.setting, r.system), r.expected) << r.name;
    // A setting that parses replaces the system list completely. With "de" the request is German
    // alone, which resolves to English although the system list holds Japanese.
    EXPECT_EQ(requestedUiLocales(S("de"), system), QList<Locale>{L("de")});
    EXPECT_EQ(requestedUiLocales(std::nullopt, system), system);
}

TEST(AppLocalizationDelegateTest, IsSupportedComparesLanguageOnly) {
    // Neither Hong Kong nor the Hant script is in the supported list, yet these pass because
    // Chinese is.
    EXPECT_TRUE(AppLocalizationDelegate::isSupported(L("zh", "HK")));
    EXPECT_TRUE(AppLocalizationDelegate::isSupported(L("en", "US")));
    EXPECT_TRUE(AppLocalizationDelegate::isSupported(L("zh", "HK", "Hant")));
    EXPECT_FALSE(AppLocalizationDelegate::isSupported(L("iw")));
    EXPECT_FALSE(AppLocalizationDelegate::isSupported(L("de")));
    EXPECT_FALSE(AppLocalizationDelegate::shouldReload(AppLocalizationDelegate{}));
}

TEST(EnvPreferredLocalesTest, ReadsLanguageListThenLocaleVariables) {
    struct Case {
        const char *name;
        QHash<QString, QString> env;
        QList<Locale> expected;
    };
    // LANGUAGE is split at its colons and comes before the locale variable, whose encoding after
    // "." and modifier after "@" are dropped. A locale already in the list is not added again.
    // With LANG set to C the list is empty, even if LANGUAGE names something, and an empty system
    // list leads to English in the resolution tests.
    const Case cases[] = {
        {"LANG only", {{S("LANG"), S("zh_TW.UTF-8")}}, {L("zh", "TW")}},
        {"LANGUAGE list first",
         {{S("LANGUAGE"), S("fr_FR:ja")}, {S("LANG"), S("en_US.UTF-8")}},
         {L("fr", "FR"), L("ja"), L("en", "US")}},
        {"LC_ALL beats LANG", {{S("LC_ALL"), S("ru_RU.UTF-8")}, {S("LANG"), S("en_US")}}, {L("ru", "RU")}},
        {"LC_MESSAGES beats LANG", {{S("LC_MESSAGES"), S("ja_JP")}, {S("LANG"), S("en_US")}}, {L("ja", "JP")}},
        {"script and modifier", {{S("LANG"), S("sr_Latn_RS@latin")}}, {L("sr", "RS", "Latn")}},
        {"C locale ignores LANGUAGE", {{S("LANGUAGE"), S("fr")}, {S("LANG"), S("C")}}, {}},
        {"nothing set", {}, {}},
        {"duplicates once", {{S("LANGUAGE"), S("en_US:en_US")}, {S("LANG"), S("en_US.UTF-8")}}, {L("en", "US")}},
    };
    for (const Case &c : cases) {
        // Reads the row's table in place of the process environment, so the machine's own language
        // settings cannot change the result. A variable not in the table comes back as an empty
        // text.
        EnvPreferredLocales env([&](const char *name) { return c.env.value(QString::fromLatin1(name)); });
        EXPECT_EQ(env.preferredLocales(), c.expected) << c.name;
    }
}

}  // namespace
