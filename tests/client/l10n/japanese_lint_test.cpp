// Japanese typography over every text of the Japanese catalogue: full-width
// sentence marks, ASCII digits and Latin terms, and each mark of its own kind
// only in the texts that carry it.
#include "l10n/intl/messages_all.h"
#include "l10n/message_schema.h"
#include "l10n_test_text.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <algorithm>
#include <functional>

namespace {

// Each test first asserts that the catalogue is built in.
const MessageLookup *japanese() { return findExact(S("ja")); }

// A template with empty arguments leaves only its own fixed pieces.
QString fixedText(const QString &key) { return japanese()->find(key)->format({}, PluralCategory::Other); }

// Compares the keys whose fixed text passes the test with the expected ones
// (space-separated) and names only the differences.
void expectKeysWhere(const std::function<bool(const QString &)> &test, const char *expectedKeys,
                     const std::string &what) {
    // Works in both directions: a key outside the list that passes the test is a failure, and so
    // is a listed key that does not. An empty list therefore means that no text may pass. For "！"
    // with the list "rescueOk", a second text with that mark is reported under "also in", and a
    // rescueOk without it under "missing from".
    const QStringList expected = S(expectedKeys).split(u' ', Qt::SkipEmptyParts);
    // The loop further down walks the schema's keys, so a misspelt or removed key in the list
    // would never be visited and would go unnoticed without this check.
    for (const QString &key : expected)
        if (!messageKeys().contains(key)) ADD_FAILURE() << what << ": no key " << key.toStdString();
    QStringList unexpected;
    QStringList missing;
    for (const QString &key : messageKeys()) {
        // fixedText uses the lookup and the found message without a null check, so the catalogue
        // must be built in and hold a message for each key of the schema.
        const bool holds = test(fixedText(key));
        if (holds && !expected.contains(key)) unexpected.append(key);
        if (!holds && expected.contains(key)) missing.append(key);
    }
    EXPECT_TRUE(unexpected.isEmpty()) << what << ", also in: " << unexpected.join(u' ').toStdString();
    EXPECT_TRUE(missing.isEmpty()) << what << ", missing from: " << missing.join(u' ').toStdString();
}

TEST(JapaneseLintTest, CatalogueIsBuiltIn) {
    ASSERT_NE(japanese(), nullptr);
    EXPECT_EQ(japanese()->localeName(), S("ja"));
    // An exact count, so adding or removing a message in the catalogue means changing this number
    // too.
    EXPECT_EQ(japanese()->size(), 877);
    // Language names are looked up as keys, and these two have none in Japanese, which is why
    // their codes are shown as they are.
    EXPECT_EQ(japanese()->find(S("fa")), nullptr);
    EXPECT_EQ(japanese()->find(S("zh_TW")), nullptr);
}

struct MarkCase {
    const char *mark;
    const char *keys;  // every key that holds the mark, none else
};

TEST(JapaneseLintTest, EachMarkOnlyInItsKeys) {
    ASSERT_NE(japanese(), nullptr);
    // A mark is searched as part of the text, so a key can belong to several rows. "checking" ends
    // in three ASCII dots and is listed under both "..." and ".", while the single character "…"
    // contains no "." and keeps its keys out of that row. Full-width and ASCII forms are different
    // characters and have separate rows.
    const MarkCase cases[] = {
        {"?", ""},
        {"!", ""},
        {",", ""},
        {"，", ""},
        {"？", "cacheCorrupt confirmCancelOrder confirmClearAllData confirmForceCrashCore "
               "deleteMultipTip deleteTip "
               "doYouWantToPass fileIsUpdate forceRestartCoreTip hasCacheChange logoutConfirm noAccountRegister "
               "profileHasUpdate rescueWhenTitle resetPageChangesTip restartCoreTip saveChanges saveTip "
               "trafficResetConfirm"},
        {"！", "rescueOk"},
        {"：", "connectivity diagRefreshFail rescueAutoFail"},
        {":", "addProfileFromLinkDone amountDue cancelFailed connAutoRepaired fetchOrdersFailed "
              "fetchPlansFailed networkErrorWith "
              "nodeListUpdatedAt planTraffic shareMsgTemplate"},
        {"…", "connSwitchingNode diagRefreshing provisionStepKeys rescueCodeHint rescuing settingUpLine"},
        {"...", "checking connecting loading refreshingUserInfo startVpn stopVpn"},
        // Sentences end in "。"; the only other full stops are the numbered steps.
        {".", "checking connecting loading refreshingUserInfo rescueWhenBody startVpn stopVpn"},
        {"(", "connDataInconclusive connFailProxyTaken diagDomainSni enhancedMode noTrafficHint otherVpnDetected"},
        {")", "connDataInconclusive connFailProxyTaken diagDomainSni enhancedMode noTrafficHint otherVpnDetected"},
        {"（", "autoUpdateInterval couponHint detectionTip diagBootstrapSet diagControlChannel diagNoCallYet "
               "diagNoneBootstrap diagRefreshFail inviteCodeOptional rescueAutoHint respectRulesDesc"},
        {"·", "autoPausedPinned connPhaseDegraded pinnedReceipt"},
        {"—", "trafficResetApproved"},
    };
    for (const MarkCase &c : cases) {
        // Converted once per case, outside the test that runs for each key.
        const QString mark = S(c.mark);
        expectKeysWhere([&](const QString &t) { return t.contains(mark); }, c.keys, std::string("mark ") + c.mark);
    }
}

TEST(JapaneseLintTest, EllipsesEndTheirTexts) {
    ASSERT_NE(japanese(), nullptr);
    for (const char *key :
         {"connSwitchingNode", "diagRefreshing", "provisionStepKeys", "rescueCodeHint", "rescuing", "settingUpLine"})
        EXPECT_TRUE(fixedText(S(key)).endsWith(u'…')) << key;
    for (const char *key : {"checking", "connecting", "loading", "refreshingUserInfo", "startVpn", "stopVpn"})
        EXPECT_TRUE(fixedText(S(key)).endsWith(S("..."))) << key;
    // The same word, told apart only by its ending.
    EXPECT_EQ(fixedText(S("refreshingUserInfo")), S("更新中..."));
    EXPECT_EQ(fixedText(S("diagRefreshing")), S("更新中…"));
}

TEST(JapaneseLintTest, NoFullWidthDigitOrLatinLetter) {
    ASSERT_NE(japanese(), nullptr);
    // The three ranges are the full-width digits, capital letters and small letters. The marks
    // between them are left out on purpose: "？" is U+FF1F, after the last digit U+FF19 and before
    // "Ａ" at U+FF21, so it passes here and is dealt with by the table of marks.
    auto fullWidth = [](const QString &t) {
        return std::any_of(t.begin(), t.end(), [](QChar c) {
            const char16_t u = c.unicode();
            return (u >= 0xFF10 && u <= 0xFF19) || (u >= 0xFF21 && u <= 0xFF3A) || (u >= 0xFF41 && u <= 0xFF5A);
        });
    };
    expectKeysWhere(fullWidth, "", "full-width digit or letter");
}

// A stray English word shows up as Latin letters outside the technical terms.
TEST(JapaneseLintTest, LatinLettersOnlyInTextsWithTechnicalTermsOrNames) {
    ASSERT_NE(japanese(), nullptr);
    // The list is exact, so a new text with a Latin letter has to be added and one that loses its
    // last letter taken out. Letters from an argument do not count, as templates are read with
    // empty arguments: autoVia shows "HK-1" on screen but is not listed. The pieces are joined
    // into one string, so each needs its closing space or two keys would run together.
    const char *withLatin =
        "accessControlAllowDesc accessControlNotAllowDesc action_tun addressHelp addressTip "
        "allowBypass "
        "allowBypassDesc allowLan allowLanDesc appBrand appendSystemDns appendSystemDnsTip autoSetSystemDns "
        "backupAndRestoreDesc compatibleDesc connDiagDesc dataCollectionContent defaultNameserverDesc desc "
        "destinationIPASN detectionTip diagDeviceId diagDomainSni diagIpsCount dnsDesc dnsHijacking dnsMode "
        "enhancedMode externalControllerDesc fakeipFilter fakeipRange fallbackDesc geodataLoader geodataLoaderDesc "
        "geoipCode importFromURL importUrl intranetIP ipcidr ipv6Desc ipv6InboundDesc keepAliveIntervalDesc "
        "loopbackDesc noResolve noTrafficHint overrideDns overrideDnsDesc pleaseBindWebDAV pleaseUploadValidQrcode "
        "preferH3Desc profileUrlInvalidValidationDesc profileUrlNullValidationDesc providerCloudflare providerVps "
        "proxyPortDesc qrSaved qrcode qrcodeDesc redirPort remoteBackupDesc respectRulesDesc restoreFromWebDAVDesc "
        "saveQrImage scanQrHint scanQrToJoin scanToDownload scanToPay shareSubtitle shareToTelegram socksPort "
        "sourceIp startVpn statusDesc stopVpn systemProxyDesc tcpConcurrent tcpConcurrentDesc telegramGroup testUrl "
        "tproxyPort tun url urlDesc vpnConfigChangeDetected vpnDesc vpnEnableDesc vpnSystemProxyDesc vpnTip "
        "webDAVConfiguration "
        // templates
        "otherVpnDetected shareMsgTemplate urlTip";
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    expectKeysWhere([](const QString &t) { return t.contains(latin); }, withLatin, "Latin letters");
}

// Latin words touch the Japanese next to them, except in the product name and
// a few rows that keep one space on purpose.
TEST(JapaneseLintTest, NoSpaceBetweenLatinAndJapaneseOutsideTheListedTexts) {
    ASSERT_NE(japanese(), nullptr);
    // Matches one space with a Latin letter on one side and kana or a Chinese character on the
    // other, in either order. Digits and brackets are not letters: "1 個" would not match, while "の
    // VPN" does. A space at the very start of a text has no neighbour before it and does not match
    // either.
    static const QRegularExpression spaced(QStringLiteral("[A-Za-z] [\\x{3040}-\\x{30FF}\\x{4E00}-\\x{9FFF}]|"
                                                          "[\\x{3040}-\\x{30FF}\\x{4E00}-\\x{9FFF}] [A-Za-z]"));
    // Each of these needs at least one such space, so closing up the last one in a text also fails
    // the test.
    const char *keepTheSpace = "otherVpnDetected qrSaved saveQrImage scanQrToJoin scanToDownload shareMsgTemplate "
                               "shareSubtitle shareToTelegram telegramGroup";
    expectKeysWhere([](const QString &t) { return t.contains(spaced); }, keepTheSpace,
                    "space between Latin and Japanese");
    EXPECT_EQ(fixedText(S("destinationIPASN")), S("宛先IP ASN"));  // two Latin terms keep theirs
}

TEST(JapaneseLintTest, UnitsAfterANumberAndLinesOfMultiLineTexts) {
    ASSERT_NE(japanese(), nullptr);
    // Compared as a whole, so spaces and line breaks count. The space at the start of diagIpsCount
    // and entries belongs to the text and keeps the unit apart from the number before it, while
    // the day units have none and touch it.
    const std::pair<const char *, const char *> exact[] = {
        {"diagIpsCount", " 個のIP"},
        {"entries", " エントリ"},
        {"ago", "前"},
        {"daysN", "日"},
        {"daysUnit", "日"},
        {"rescueAutoOk", "クラウドから復旧しました。\n一度ログアウトして再ログインしてください。"},
        {"rescueBad", "復旧コードが無効または期限切れです。\n全体をコピーしたか確認してください。"},
        {"rescueOk", "復旧成功！接続先を更新しました。\n再ログインしてください。"},
        {"rescueWhenBody", "アプリが全く接続できず、ログインが終わらない時に使用します。\n\n"
                           "1. サポートに最新の「復旧コード」を依頼\n2. コピーする\n3. ここに戻って下のボタンを押す\n\n"
                           "通常は不要です。"},
    };
    for (const auto &[key, text] : exact) EXPECT_EQ(fixedText(S(key)), S(text)) << key;
    // Three sentences on three lines; two paragraphs around one empty line.
    EXPECT_EQ(fixedText(S("dataCollectionContent")).split(u'\n').size(), 3);
    // Three parts mean two line breaks, and without a double one they cannot form an empty line.
    EXPECT_FALSE(fixedText(S("dataCollectionContent")).contains(S("\n\n")));
    EXPECT_EQ(fixedText(S("inviteInfo")).split(S("\n\n")).size(), 2);
    // The empty line between the paragraphs already uses two line breaks, so a total of two leaves
    // none inside either paragraph.
    EXPECT_EQ(fixedText(S("inviteInfo")).count(u'\n'), 2);
}

}  // namespace
