// Every accessor that takes arguments, in each language with a catalogue.
#include "l10n/app_localizations.h"
#include "l10n/intl/messages_all.h"
#include "l10n_test_text.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Call = std::function<QString(const AppLocalizations &)>;

// One call with fixed arguments and the text expected from it in each language. The call takes the
// instance as a parameter, so the same row can be run against whichever catalogue is loaded. A
// null column means that the row is not checked in that language.
struct Row {
    const char *name;
    Call call;
    const char *en;
    const char *zhCN;
    const char *zhTW;
};

// Adding a row here covers all the languages at once, since the three language tests walk this
// same list and differ only in the column they read. The name is used only in failure output, to
// tell apart rows that call the same accessor.
const QList<Row> &rows() {
    // Built on the first call and kept for the rest of the program. The rows with an empty
    // argument pin the blanks around a placeholder: "Amount due: " keeps its trailing blank. The
    // counted rows pair 1 with a larger number because English changes its wording, "1 minute ago"
    // against "5 minutes ago", while the Chinese texts do not. 12345 must come out without a
    // grouping separator. The "stop" row ignores its instance and asks messageForKey directly, so
    // it depends on the catalogue loaded at that moment; it has no Traditional Chinese text to
    // compare.
    static const QList<Row> list = {
        {"amountDue", [](auto &t) { return t.amountDue(S("$5")); }, "Amount due: $5", "应付金额: $5", "應付金額: $5"},
        {"amountDue empty", [](auto &t) { return t.amountDue(QString()); }, "Amount due: ", "应付金额: ", "應付金額: "},
        {"autoVia", [](auto &t) { return t.autoVia(S("HK-1")); }, "via HK-1", "经由 HK-1", "經由 HK-1"},
        {"cancelFailed", [](auto &t) { return t.cancelFailed(S("x")); }, "Cancel failed: x", "取消失败: x",
         "取消失敗: x"},
        {"deleteMultipTip", [](auto &t) { return t.deleteMultipTip(S("R")); },
         "Are you sure you want to delete the selected R?", "确定删除选中的R吗？", "確定刪除選中的R嗎？"},
        {"deleteTip", [](auto &t) { return t.deleteTip(S("P")); }, "Are you sure you want to delete the current P?",
         "确定删除当前P吗？", "確定刪除當前P嗎？"},
        {"details", [](auto &t) { return t.details(S("C")); }, "C details", "C详情", "C詳情"},
        {"emptyTip", [](auto &t) { return t.emptyTip(S("L")); }, "L cannot be empty", "L不能为空", "L不能為空"},
        {"emptyTip empty", [](auto &t) { return t.emptyTip(QString()); }, " cannot be empty", "不能为空", "不能為空"},
        {"existsTip", [](auto &t) { return t.existsTip(S("V")); }, "Current V already exists", "V当前已存在",
         "V當前已存在"},
        {"fetchOrdersFailed", [](auto &t) { return t.fetchOrdersFailed(QString()); },
         "Failed to load orders: ", "获取订单失败: ", "獲取訂單失敗: "},
        {"fetchPlansFailed", [](auto &t) { return t.fetchPlansFailed(S("e")); }, "Failed to load plans: e",
         "获取套餐失败: e", "獲取套餐失敗: e"},
        {"networkErrorWith", [](auto &t) { return t.networkErrorWith(S("m")); }, "Network error: m", "网络错误: m",
         "網路錯誤: m"},
        {"nodeListUpdatedAt", [](auto &t) { return t.nodeListUpdatedAt(S("t")); }, "Node list updated t",
         "节点列表更新于 t", "節點列表更新於 t"},
        {"nullTip", [](auto &t) { return t.nullTip(S("k")); }, "No k yet", "暂无k", "暫無k"},
        {"orderNumber", [](auto &t) { return t.orderNumber(S("2024")); }, "Order #2024", "订单 #2024", "訂單 #2024"},
        {"otherVpnDetected", [](auto &t) { return t.otherVpnDetected(S("wg0")); },
         "Another VPN (wg0) is running and may conflict with Enhanced Mode, which can prevent you from getting "
         "online. Consider turning it off first.",
         "检测到其它 VPN(wg0)正在运行,可能与增强模式冲突导致无法上网,建议先关闭它。",
         "偵測到其它 VPN(wg0)正在執行,可能與增強模式衝突導致無法上網,建議先關閉它。"},
        {"paymentMethodN", [](auto &t) { return t.paymentMethodN(2); }, "Method 2", "支付方式 2", "支付方式 2"},
        {"paymentMethodN large", [](auto &t) { return t.paymentMethodN(12345); }, "Method 12345", "支付方式 12345",
         "支付方式 12345"},
        {"planTraffic", [](auto &t) { return t.planTraffic(S("100 GB")); }, "Data: 100 GB", "流量: 100 GB",
         "流量: 100 GB"},
        {"shareMsgTemplate", [](auto &t) { return t.shareMsgTemplate(S("L")); },
         "I'm using Pelko VPN — fast and reliable. Give it a try: L", "我在用 Pelko VPN，稳定又快，推荐你也试试 👉 L",
         "我在用 Pelko VPN，穩定又快，推薦你也試試 👉 L"},
        {"trafficUpdatedAt", [](auto &t) { return t.trafficUpdatedAt(S("t")); }, "As of t", "数据截至 t", "資料截至 t"},
        {"updateAvailableBody", [](auto &t) { return t.updateAvailableBody(S("2.1")); }, "Version 2.1 is available.",
         "新版本 2.1 可用。", "新版本 2.1 可用。"},
        {"urlTip empty", [](auto &t) { return t.urlTip(QString()); }, " must be a url", "必须为URL", "必須為URL"},
        {"minutesAgo 1", [](auto &t) { return t.minutesAgo(1); }, "1 minute ago", "1 分钟前", "1 分鐘前"},
        {"minutesAgo 5", [](auto &t) { return t.minutesAgo(5); }, "5 minutes ago", "5 分钟前", "5 分鐘前"},
        {"minutesAgo 59", [](auto &t) { return t.minutesAgo(59); }, "59 minutes ago", "59 分钟前", "59 分鐘前"},
        {"hoursAgo 1", [](auto &t) { return t.hoursAgo(1); }, "1 hour ago", "1 小时前", "1 小時前"},
        {"hoursAgo 23", [](auto &t) { return t.hoursAgo(23); }, "23 hours ago", "23 小时前", "23 小時前"},
        {"daysAgo 1", [](auto &t) { return t.daysAgo(1); }, "1 day ago", "1 天前", "1 天前"},
        {"daysAgo 21", [](auto &t) { return t.daysAgo(21); }, "21 days ago", "21 天前", "21 天前"},
        {"monthsAgo 1", [](auto &t) { return t.monthsAgo(1); }, "1 month ago", "1 个月前", "1 個月前"},
        {"monthsAgo 12", [](auto &t) { return t.monthsAgo(12); }, "12 months ago", "12 个月前", "12 個月前"},
        {"yearsAgo 1", [](auto &t) { return t.yearsAgo(1); }, "1 year ago", "1 年前", "1 年前"},
        {"yearsAgo 3", [](auto &t) { return t.yearsAgo(3); }, "3 years ago", "3 年前", "3 年前"},
        {"pasteFromClipboard", [](auto &t) { return t.pasteFromClipboard(); }, "Paste from clipboard", "从剪贴板粘贴",
         "從剪貼簿貼上"},
        {"profileHasUpdate keeps its trailing blank", [](auto &t) { return t.profileHasUpdate(); },
         "The profile has been modified. Do you want to disable auto update?", "配置文件已经修改,是否关闭自动更新 ",
         "配置檔案已經修改,是否關閉自動更新 "},
        {"rescueOk on two lines", [](auto &t) { return t.rescueOk(); },
         "Recovered! Endpoints updated.\nPlease log out and log in again.",
         "恢复成功！已更新可用入口。\n现在请退出重新登录。", "恢復成功！已更新可用入口。\n現在請退出重新登入。"},
        {"tun", [](auto &t) { return t.tun(); }, "TUN", "虚拟网卡", "虛擬網絡卡"},
        {"stop, a key without accessor", [](auto &) { return l10n::messageForKey(S("Stop"), S("stop")); }, "Stop",
         "暂停", nullptr},
        {"delete", [](auto &t) { return t.delete_(); }, "Delete", "删除", "刪除"},
        {"appBrand", [](auto &t) { return t.appBrand(); }, "Pelko VPN", "Pelko VPN", "Pelko VPN"},
    };
    return list;
}

// The pointer to member selects the column, so one loop serves every language: &Row::zhCN reads
// row.zhCN for each row.
void expectRows(const Locale &locale, const char *Row::*column) {
    // Loading changes state shared by the whole program, and no test here puts it back. Each test
    // therefore loads its own locale before it reads any text, and does not depend on the order of
    // the tests.
    AppLocalizations::load(locale);
    const AppLocalizations tr;
    for (const Row &row : rows()) {
        // This tests the pointer, not the text: a row is skipped only when its column is null.
        if (row.*column) {
            // EXPECT rather than ASSERT, so one run reports every wrong row, each with its locale
            // and row name.
            EXPECT_EQ(row.call(tr), S(row.*column)) << locale.name().toStdString() << ": " << row.name;
        }
    }
}

// The fields of Locale are language, script and country. The country US still leads to the
// catalogue named "en".
TEST(AccessorsTest, English) { expectRows(Locale{S("en"), std::nullopt, S("US")}, &Row::en); }

TEST(AccessorsTest, SimplifiedChinese) {
    // Checked first because an unmatched locale falls back to English: without this catalogue
    // nearly every row would fail, and the real cause would be hard to see.
    ASSERT_NE(findExact(S("zh_CN")), nullptr);
    expectRows(Locale{S("zh"), std::nullopt, S("CN")}, &Row::zhCN);
}

TEST(AccessorsTest, TraditionalChinese) {
    // This catalogue may be left out of a build, so its absence skips the test, whereas a missing
    // zh_CN fails the one above.
    if (!findExact(S("zh_TW"))) GTEST_SKIP() << "no zh_TW catalogue in this build";
    expectRows(Locale{S("zh"), std::nullopt, S("TW")}, &Row::zhTW);
}

// Each language shows at once; the second zh_CN load registers nothing new.
TEST(AccessorsTest, SwitchingBackAndForth) {
    // The instance is made once, before the first load, and reused after each switch. It must
    // follow the current catalogue at every call instead of keeping the one it started with.
    AppLocalizations tr;
    AppLocalizations::load(Locale{S("zh"), std::nullopt, S("CN")});
    EXPECT_EQ(tr.cancel(), S("取消"));
    // Taken after the first Chinese load, so the size check below covers both the switch to
    // English and the return to zh_CN.
    const QStringList registered = registeredLocaleNames();
    AppLocalizations::load(Locale{S("en"), std::nullopt, std::nullopt});
    EXPECT_EQ(tr.cancel(), S("Cancel"));
    AppLocalizations::load(Locale{S("zh"), std::nullopt, S("CN")});
    EXPECT_EQ(tr.cancel(), S("取消"));
    EXPECT_EQ(registeredLocaleNames().size(), registered.size());
    // messageForText looks up a message by a text known only at run time. "zh_CN" is such a text
    // here, the label of a language choice, and does not select a locale.
    EXPECT_EQ(l10n::messageForText(S("global")), S("全局"));
    EXPECT_EQ(l10n::messageForText(S("zh_CN")), S("中文简体"));
}

// zh_Hant_HK matches no catalogue: English defaults until the screens resolve
// it to a supported locale.
TEST(AccessorsTest, UnmatchedChineseVariantStaysEnglish) {
    // Neither zh_CN nor zh_TW may step in for this locale, although the language is the same.
    AppLocalizations::load(Locale{S("zh"), S("Hant"), S("HK")});
    EXPECT_EQ(AppLocalizations().cancel(), S("Cancel"));
    // Plain "zh" is not widened to a regional catalogue either: it becomes the current locale
    // name, yet the texts stay English.
    AppLocalizations::load(Locale{S("zh"), std::nullopt, S("")});
    EXPECT_EQ(l10n::currentLocaleName(), S("zh"));
    EXPECT_EQ(AppLocalizations().cancel(), S("Cancel"));
}

}  // namespace
