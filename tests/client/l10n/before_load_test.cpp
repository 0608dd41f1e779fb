// Runs in its own program: nothing may load a catalogue before these tests.
#include "l10n/app_localizations.h"
#include "l10n/intl/messages_all.h"
#include "l10n_test_text.h"

#include <gtest/gtest.h>

namespace {

// These checks hold only while nothing in the process has called load, so this test has to stay
// the first one.
TEST(BeforeFirstLoadTest, AccessorsGiveTheirEnglishDefaults) {
    EXPECT_FALSE(registryExists());
    EXPECT_EQ(AppLocalizations::current(), nullptr);
    EXPECT_EQ(l10n::currentLocaleName(), S("en_US"));

    AppLocalizations tr;
    EXPECT_EQ(tr.pasteFromClipboard(), S("Paste from clipboard"));
    EXPECT_EQ(tr.fetchOrdersFailed(QString()), S("Failed to load orders: "));
    EXPECT_EQ(tr.urlTip(QString()), S(" must be a url"));
    EXPECT_EQ(tr.paymentMethodN(2), S("Method 2"));
    // The singular and plural wording must already be right without any catalogue to supply the
    // forms.
    EXPECT_EQ(tr.minutesAgo(1), S("1 minute ago"));
    EXPECT_EQ(tr.minutesAgo(5), S("5 minutes ago"));
    EXPECT_EQ(tr.shareMsgTemplate(S("https://x.example/i")),
              S("I'm using Pelko VPN — fast and reliable. Give it a try: https://x.example/i"));
    // With no translation to find, the text comes back unchanged.
    EXPECT_EQ(l10n::messageForText(S("global")), S("global"));
    // Building an instance loads nothing.
    EXPECT_FALSE(registryExists());
}

// Runs after the test above (same file, declaration order).
TEST(BeforeFirstLoadTest, OnlyTheChosenLanguagesCatalogueIsBuilt) {
    // en with country US resolves to the catalogue "en", and only that one is built.
    AppLocalizations::load(Locale{S("en"), std::nullopt, S("US")});
    EXPECT_TRUE(catalogueBuilt(S("en")));
    for (const char *other : {"fa", "ja", "ru", "zh_CN", "zh_TW"}) EXPECT_FALSE(catalogueBuilt(S(other))) << other;
    AppLocalizations::load(Locale{S("zh"), std::nullopt, S("TW")});
    EXPECT_TRUE(catalogueBuilt(S("zh_TW")));
    // Loading zh_TW must not build its sibling zh_CN, although they share a language.
    EXPECT_FALSE(catalogueBuilt(S("zh_CN")));
}

}  // namespace
