// The Traditional Chinese catalogue uses Traditional characters and the terms
// used in Taiwan, in every text.
#include "l10n/intl/messages_all.h"
#include "l10n/message_schema.h"
#include "support/qt_tree_path.h"
#include "l10n_test_text.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSet>

namespace {

// Characters that exist only in Simplified writing (generated once from the
// Simplified-to-Traditional character tables, minus characters Taiwan also uses).
QSet<QChar> simplifiedOnlyCharacters() {
    QFile file(pelko::testing::qTreePath(PELKO_L10N_TEST_DATA "/simplified_only_chars.txt"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QSet<QChar> set;
    for (QChar c : QString::fromUtf8(file.readAll()).trimmed()) set.insert(c);
    return set;
}

QString textOf(const MessageLookup &lookup, const QString &key) {
    const RoutineSpec *spec = routineSpec(key);
    QStringList args;
    if (spec)
        for (qsizetype i = 0; i < spec->args.size(); ++i) args.append(S("<arg>"));
    // Every plural form, so none escapes the lint.
    QString all;
    for (PluralCategory c : {PluralCategory::One, PluralCategory::Few, PluralCategory::Many, PluralCategory::Other})
        all += lookup.find(key)->format(args, c) + u'\n';
    return all;
}

TEST(TraditionalChineseLintTest, NoSimplifiedOnlyCharacter) {
    const MessageLookup *tw = findExact(S("zh_TW"));
    ASSERT_NE(tw, nullptr);
    const QSet<QChar> simplified = simplifiedOnlyCharacters();
    ASSERT_GT(simplified.size(), 2000);
    EXPECT_TRUE(simplified.contains(u'这'));
    EXPECT_FALSE(simplified.contains(u'這'));
    for (const QString &key : messageKeys()) {
        const QString text = textOf(*tw, key);
        for (QChar c : text)
            EXPECT_FALSE(simplified.contains(c)) << key.toStdString() << " holds " << QString(c).toStdString();
    }
}

TEST(TraditionalChineseLintTest, NoMainlandTerm) {
    const MessageLookup *tw = findExact(S("zh_TW"));
    ASSERT_NE(tw, nullptr);
    // Mainland terms in Traditional characters, with the Taiwan term each
    // stands for: 連線, 資料, 檔案, 重新整理, 設定, 登入, 網路, 資訊, 透過,
    // 檢視, 伺服器, 埠, 建立, 貼上, 新增, 儲存, 指令碼, 載入, 全域, 匯出, 匯入,
    // 支援, 裝置, 智慧, 執行, 預設, 使用者, 聯絡, 折抵, 應用程式, 快取, 剪貼簿,
    // 傳送, 軟體, 連結, 核心, 記憶體, 圖示, 金鑰.
    const char *mainland[] = {
        "連接", "數據", "文件",     "刷新", "設置",   "登錄", "網絡", "信息", "查看", "服務器", "端口", "創建", "粘貼",
        "添加", "保存", "腳本",     "加載", "全局",   "導出", "導入", "支持", "設備", "智能",   "運行", "默認", "用戶",
        "聯繫", "抵扣", "應用程序", "緩存", "剪貼板", "發送", "軟件", "鏈接", "內核", "內存",   "圖標", "密鑰",
    };
    // The provisioning texts keep 連接.
    const QSet<QString> keepConnect = {S("provisionSlowNote"), S("provisionSlowHint"), S("provisionReadyTitle")};
    for (const QString &key : messageKeys()) {
        // 網絡卡 (network card) is the Taiwan word for the adapter, not 網絡.
        const QString text = textOf(*tw, key).remove(S("網絡卡"));
        for (const char *term : mainland) {
            if (keepConnect.contains(key) && qstrcmp(term, "連接") == 0) continue;
            EXPECT_FALSE(text.contains(S(term))) << key.toStdString() << " uses " << term;
        }
    }
}

TEST(TraditionalChineseLintTest, TaiwanTermsWhereTheSpecGivesThem) {
    const MessageLookup *tw = findExact(S("zh_TW"));
    ASSERT_NE(tw, nullptr);
    const std::pair<const char *, const char *> cases[] = {
        {"connected", "已連線"},
        {"clearData", "清除資料"},
        {"file", "檔案"},
        {"refresh", "重新整理"},
        {"settings", "設定"},
        {"loginButton", "登入"},
        {"network", "網路"},
        {"coreInfo", "核心資訊"},
        {"importFile", "透過檔案匯入"},
        {"view", "檢視"},
        {"nameserver", "域名伺服器"},
        {"port", "埠"},
        {"create", "建立"},
        {"paste", "貼上"},
        {"add", "新增"},
        {"save", "儲存"},
        {"script", "指令碼"},
        {"loadTest", "載入測試"},
        {"global", "全域"},
        {"exportLogs", "匯出日誌"},
        {"import", "匯入"},
        {"onlySupportEmails", "僅支援以下郵箱"},
        {"device", "裝置"},
        {"smartSwitch", "智慧切換節點"},
        {"autoRun", "自動執行"},
        {"defaultText", "預設"},
        {"userCenter", "使用者中心"},
        {"contactSupport", "聯絡客服"},
        {"walletApplied", "錢包折抵"},
        {"application", "應用程式"},
        {"pruneCache", "修剪快取"},
        {"pasteFromClipboard", "從剪貼簿貼上"},
        {"sendCode", "傳送驗證碼"},
        {"copyLink", "複製連結"},
        {"core", "核心"},
        {"memoryInfo", "記憶體資訊"},
        {"iconStyle", "圖示樣式"},
        {"provisionStepKeysDone", "已同步金鑰到全球節點"},
        {"provisionSlowNote", "已可先連接"},
        {"timeoutLabel", "超時"},
        {"silentLaunchDesc", "後臺啟動"},
        {"connFailNode", "目前節點無回應"},
        {"tun", "虛擬網絡卡"},
        {"enhancedMode", "增強模式(網卡)"},
        {"qrcodeDesc", "掃描二維碼獲取配置檔案"},
        {"daysUnit", "天"},
        {"diagIpsCount", "個 IP"},
    };
    for (const auto &[key, text] : cases)
        EXPECT_EQ(tw->find(S(key))->format({}, PluralCategory::Other), S(text)) << key;
}

}  // namespace
