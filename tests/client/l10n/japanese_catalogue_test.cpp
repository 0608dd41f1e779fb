// The Japanese catalogue through the accessors, as the screens ask for it.
#include "l10n/app_localizations.h"
#include "l10n/intl/messages_all.h"
#include "l10n_test_text.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Loads Japanese before each test. The loaded language is shared by the application and is not put
// back afterwards, so a test elsewhere that depends on a language has to load its own.
class JapaneseCatalogueTest : public ::testing::Test {
protected:
    // A Japanese system locale carries a country; the catalogue is found by the language.
    void SetUp() override { AppLocalizations::load(Locale{S("ja"), std::nullopt, S("JP")}); }

    // Built with the fixture, before SetUp loads Japanese, so the accessors have to look up the
    // current language when they are called, not when this object is made.
    AppLocalizations tr;
};

TEST_F(JapaneseCatalogueTest, ALocaleWithACountryReachesTheCatalogue) {
    // The current name keeps the country, while the catalogue is registered as plain "ja": the
    // lookup has to drop the country to find it.
    EXPECT_EQ(l10n::currentLocaleName(), S("ja_JP"));
    EXPECT_TRUE(registeredLocaleNames().contains(S("ja")));
    EXPECT_EQ(tr.pasteFromClipboard(), S("クリップボードから貼り付け"));
    EXPECT_EQ(l10n::messageForText(S("ja")), S("日本語"));
    // No language-name keys for these two: the name shows as it is.
    EXPECT_EQ(l10n::messageForText(S("fa")), S("fa"));
    // A text that is no key comes back unchanged, with no error and no empty string.
    EXPECT_EQ(l10n::messageForText(S("zh_TW")), S("zh_TW"));
}

// Japanese has no plural forms: every count, 1 included, is the digits and the unit.
TEST_F(JapaneseCatalogueTest, RelativeTimesHaveOneShapeForEveryCount) {
    // The texts are made while the array is filled, under the locale SetUp loaded. The count of
    // 1000 also shows that the number is written without a thousands separator.
    const std::pair<QString, const char *> cases[] = {
        {tr.minutesAgo(1), "1分前"},     {tr.minutesAgo(59), "59分前"},  {tr.hoursAgo(1), "1時間前"},
        {tr.hoursAgo(21), "21時間前"},   {tr.daysAgo(1), "1日前"},       {tr.daysAgo(29), "29日前"},
        {tr.monthsAgo(1), "1ヶ月前"},    {tr.monthsAgo(12), "12ヶ月前"}, {tr.yearsAgo(1), "1年前"},
        {tr.yearsAgo(1000), "1000年前"},
    };
    for (const auto &[got, want] : cases) EXPECT_EQ(got, S(want));
}

// Holds a call instead of a finished text, so one table can cover accessors with different
// parameters, and each text is made only when its row is compared.
struct JapaneseRow {
    const char *name;
    std::function<QString(const AppLocalizations &)> call;
    const char *expected;
};

TEST_F(JapaneseCatalogueTest, ArgumentsStandWhereJapaneseWordOrderPutsThem) {
    // Some rows pass another catalogue text as the argument, as in deleteTip(t.profile()): the
    // Japanese noun is looked up first and then set into the sentence. Such a row therefore fails
    // when either of the two texts changes. The rows with plain arguments, such as "HK-1", depend
    // on the template alone.
    const JapaneseRow rows[] = {
        {"amountDue", [](auto &t) { return t.amountDue(S("¥500")); }, "お支払い金額: ¥500"},
        {"autoVia, name first", [](auto &t) { return t.autoVia(S("HK-1")); }, "HK-1 経由"},
        {"cancelFailed", [](auto &t) { return t.cancelFailed(S("x")); }, "キャンセルに失敗: x"},
        {"deleteMultipTip", [](auto &t) { return t.deleteMultipTip(t.rule()); },
         "選択されたルールを削除してもよろしいですか？"},
        {"deleteTip", [](auto &t) { return t.deleteTip(t.profile()); },
         "現在のプロファイルを削除してもよろしいですか？"},
        {"details", [](auto &t) { return t.details(t.connection()); }, "接続詳細"},
        {"emptyTip", [](auto &t) { return t.emptyTip(t.password()); }, "パスワードは空欄にできません"},
        {"existsTip", [](auto &t) { return t.existsTip(t.value()); }, "現在の値は既に存在しています"},
        {"fetchPlansFailed", [](auto &t) { return t.fetchPlansFailed(S("e")); }, "プラン取得に失敗: e"},
        {"networkErrorWith, Japanese argument", [](auto &t) { return t.networkErrorWith(S("タイムアウト")); },
         "ネットワークエラー: タイムアウト"},
        {"nodeListUpdatedAt", [](auto &t) { return t.nodeListUpdatedAt(S("12:00")); }, "ノード一覧の更新: 12:00"},
        {"nullTip", [](auto &t) { return t.nullTip(t.proxies()); }, "まだプロキシはありません"},
        {"orderNumber", [](auto &t) { return t.orderNumber(S("2024")); }, "注文 #2024"},
        {"otherVpnDetected", [](auto &t) { return t.otherVpnDetected(S("wg0")); },
         "他の VPN (wg0) が動作中で、強化モードと競合してインターネットに接続できなくなる場合があります。"
         "先に停止することをおすすめします。"},
        {"paymentMethodN, no grouping", [](auto &t) { return t.paymentMethodN(12345); }, "支払い方法 12345"},
        {"planTraffic", [](auto &t) { return t.planTraffic(S("100 GB")); }, "通信量: 100 GB"},
        {"shareMsgTemplate", [](auto &t) { return t.shareMsgTemplate(S("https://x.example/i")); },
         "Pelko VPN を使っています。速くて安定。よかったら試してみて: https://x.example/i"},
        {"trafficUpdatedAt, time first", [](auto &t) { return t.trafficUpdatedAt(S("2024-05-01 10:00")); },
         "2024-05-01 10:00 時点"},
        {"updateAvailableBody", [](auto &t) { return t.updateAvailableBody(S("2.1")); },
         "バージョン 2.1 が利用可能です。"},
        // The client asks these two with an empty text: only the fixed pieces show.
        {"fetchOrdersFailed empty", [](auto &t) { return t.fetchOrdersFailed(QString()); }, "注文取得に失敗: "},
        {"urlTip empty", [](auto &t) { return t.urlTip(QString()); }, "はURLである必要があります"},
        {"amountDue empty", [](auto &t) { return t.amountDue(QString()); }, "お支払い金額: "},
    };
    // The name is printed with a failure, since the call itself cannot be shown.
    for (const JapaneseRow &row : rows) EXPECT_EQ(row.call(tr), S(row.expected)) << row.name;
}

// No screen asks for these; they are looked up by key like the rest.
TEST_F(JapaneseCatalogueTest, KeysWithoutAccessors) {
    // Arguments are given by position, without names: in smartSwitchNotify the first is the node
    // left and the second the node switched to. Swapping them would still give a well-formed
    // sentence, so the two values differ to make the order visible.
    const struct {
        const char *key;
        QStringList args;
        const char *expected;
    } cases[] = {
        {"smartSwitchNotify", {S("HK-1"), S("JP-2")}, "HK-1 から JP-2 に切り替えました"},
        {"smartSwitchedTo", {S("JP-2")}, "JP-2 に自動で切り替えました"},
        {"portTip", {S("ポート")}, "ポート は 1024 から 49151 の間でなければなりません"},
        {"numberTip", {S("間隔")}, "間隔は数字でなければなりません"},
        {"selectedCountTitle", {S("3")}, "3 項目が選択されています"},
        {"buyNow", {S("¥500")}, "今すぐ購入 ¥500"},
    };
    // None of the expected texts is "fallback", so a row passes only with the text of the
    // catalogue.
    for (const auto &c : cases) EXPECT_EQ(l10n::messageForKey(S("fallback"), S(c.key), c.args), S(c.expected)) << c.key;
}

}  // namespace
