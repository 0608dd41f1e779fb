/*
 * Feeds small JSON catalogues to readCatalogue and checks the lookup that comes back: its locale
 * name, how a message formats its arguments and plural category, and which input gives a null
 * lookup. Each accepted catalogue is asserted non-null before find() is called on it. What a key
 * may hold is not decided by the JSON alone, as the same braces are a placeholder in one message
 * and plain text in another.
 */
#include "l10n/catalogue_reader.h"
#include "l10n_test_text.h"

#include <gtest/gtest.h>

namespace {

// The entries are pasted in as they are, so each caller brings its own quotes and the commas
// between entries.
QByteArray catalogue(const char *messages) {
    return QByteArray(R"({"localeName": "xx", "messages": {)") + messages + "}}";
}

TEST(CatalogueReaderTest, TemplatesPutArgumentsWhereTheyStand) {
    auto lookup = readCatalogue(catalogue(
        R"("existsTip": "{item}当前已存在", "smartSwitchNotify": "已从 {from} 切换到 {to}", "about": "关于 {x}")"));
    ASSERT_NE(lookup, nullptr);
    EXPECT_EQ(lookup->localeName(), S("xx"));
    EXPECT_EQ(lookup->find(S("existsTip"))->format({S("值")}, PluralCategory::Other), S("值当前已存在"));
    EXPECT_EQ(lookup->find(S("smartSwitchNotify"))->format({S("A"), S("B")}, PluralCategory::Other),
              S("已从 A 切换到 B"));
    // A simple message is never parsed: braces in it are text.
    EXPECT_EQ(lookup->find(S("about"))->format({S("ignored")}, PluralCategory::Other), S("关于 {x}"));
    EXPECT_EQ(lookup->find(S("missing")), nullptr);
}

TEST(CatalogueReaderTest, PluralFormsFallBackToOther) {
    auto lookup = readCatalogue(catalogue(
        R"("minutesAgo": {"one": "{count} минуту назад", "few": "{count} минуты назад", "other": "{count} минут назад"})"));
    ASSERT_NE(lookup, nullptr);
    const Message *m = lookup->find(S("minutesAgo"));
    EXPECT_EQ(m->format({S("21")}, PluralCategory::One), S("21 минуту назад"));
    EXPECT_EQ(m->format({S("3")}, PluralCategory::Few), S("3 минуты назад"));
    // The entry has no "many" form, so 5 takes the text of "other".
    EXPECT_EQ(m->format({S("5")}, PluralCategory::Many), S("5 минут назад"));
}

TEST(CatalogueReaderTest, MalformedCataloguesAreRejectedWhole) {
    const char *bad[] = {
        R"("about": 3)",
        R"("amountDue": "Due {sum}")",
        R"("amountDue": "Due {amount")",
        R"("amountDue": {"other": "{amount}"})",
        R"("minutesAgo": {"one": "1 minute ago"})",
        R"("minutesAgo": {"zero": "none", "other": "{count}"})",
    };
    for (const char *entry : bad) EXPECT_EQ(readCatalogue(catalogue(entry)), nullptr) << entry;
    EXPECT_EQ(readCatalogue("not json"), nullptr);
    // The JSON is valid and so is its message, but without localeName the result is still null.
    EXPECT_EQ(readCatalogue(R"({"messages": {"about": "About"}})"), nullptr);
}

}  // namespace
