// Lints every catalogue of Russian, Japanese and Persian that the build
// compiles in, one run per language: no empty text, no English left behind
// outside the texts each language keeps as they are, and the line structure
// of English.
#include "catalogue_lint_support.h"
#include "l10n_test_text.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QSet>

namespace {

using namespace catalogue_lint;

// The texts each language writes exactly as English does: names, and terms
// that stay in Latin letters whole.
const QHash<QString, QSet<QString>> &sameAsEnglish() {
    static const QHash<QString, QSet<QString>> table = {
        {S("ru"), {S("action_tun"), S("tun"), S("url"), S("logcat"), S("providerCloudflare"), S("appBrand")}},
        {S("ja"), {S("action_tun"), S("tun"), S("url"), S("providerCloudflare"), S("appBrand")}},
        {S("fa"),
         {S("action_tun"), S("tun"), S("logcat"), S("providerCloudflare"), S("appBrand"), S("fidelityScheme"),
          S("tonalSpotScheme")}},
    };
    return table;
}

class NewCatalogueLintTest : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override {
        const auto loaded = loadCatalogue(GetParam());
        ASSERT_TRUE(loaded.has_value()) << "the catalogue is registered but cannot be read";
        catalogue = *loaded;
        ASSERT_EQ(englishCatalogue().keys().size(), 877);
    }

    Catalogue catalogue;
};

TEST_P(NewCatalogueLintTest, NoTextIsEmpty) {
    for (const CatalogueText &t : catalogue.texts)
        EXPECT_FALSE(withoutPlaceholders(t.text).trimmed().isEmpty())
            << t.key.toStdString() << " " << t.form.toStdString();
}

TEST_P(NewCatalogueLintTest, NoTextIsLeftInEnglish) {
    const QSet<QString> same = sameAsEnglish().value(GetParam());
    for (const QString &key : englishCatalogue().keys()) {
        const QStringList english = englishCatalogue().textsOf(key);
        for (const QString &text : catalogue.textsOf(key)) {
            if (same.contains(key)) EXPECT_EQ(QStringList{text}, english) << key.toStdString();
            else EXPECT_FALSE(english.contains(text)) << key.toStdString() << " is the English " << text.toStdString();
        }
    }
}

// Multi-line texts keep the lines and empty lines of English, with real line
// breaks; every other text is one line.
TEST_P(NewCatalogueLintTest, LinesFollowEnglish) {
    for (const CatalogueText &t : catalogue.texts) {
        const QString english = englishCatalogue().textsOf(t.key).value(0);
        EXPECT_EQ(lineShape(t.text), lineShape(english)) << t.key.toStdString() << " " << t.form.toStdString();
        EXPECT_FALSE(t.text.contains(S("\\n"))) << t.key.toStdString() << " holds an escaped line break";
        EXPECT_FALSE(t.text.contains(u'\r')) << t.key.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Registered, NewCatalogueLintTest, ::testing::ValuesIn(registeredNewLocales()),
                         [](const ::testing::TestParamInfo<QString> &info) { return info.param.toStdString(); });

// The support reads what the lints rely on: file order, plural forms one by
// one, and placeholders apart from words.
TEST(CatalogueLintSupportTest, ReadsTheFileAsWritten) {
    const Catalogue &en = englishCatalogue();
    ASSERT_FALSE(en.texts.isEmpty());
    EXPECT_EQ(en.localeName, S("en"));
    EXPECT_EQ(en.keys().first(), S("paymentReviewRequired"));
    EXPECT_EQ(en.keys().value(515), S("pasteFromClipboard"));
    EXPECT_EQ(en.keys().last(), S("fileDialogUnavailable"));
    EXPECT_EQ(en.text(S("minutesAgo"), S("one")), S("1 minute ago"));
    EXPECT_EQ(en.textsOf(S("minutesAgo")), (QStringList{S("1 minute ago"), S("{count} minutes ago")}));
    EXPECT_TRUE(en.text(S("minutesAgo")).isNull());
    EXPECT_EQ(en.text(S("details")), S("{item} details"));
    EXPECT_TRUE(en.text(S("noSuchKey")).isNull());
    EXPECT_FALSE(loadCatalogue(S("xx")).has_value());
    EXPECT_FALSE(registeredNewLocales().contains(S("en")));
    EXPECT_EQ(withoutPlaceholders(S("Switched from {from} to {to}")), S("Switched from  to "));
    EXPECT_EQ(lineShape(S("a\n\nb")), (QList<bool>{false, true, false}));
}

}  // namespace
