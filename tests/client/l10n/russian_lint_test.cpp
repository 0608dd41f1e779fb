// The Russian catalogue file is written in Cyrillic: Latin letters only in the
// texts that keep technical terms and names, never a look-alike letter of the
// other script inside a word, and "ё" wherever the word has it.
#include "catalogue_lint_support.h"
#include "l10n_test_text.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace {

using namespace catalogue_lint;

class RussianLintTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto loaded = loadCatalogue(S("ru"));
        ASSERT_TRUE(loaded.has_value());
        ru = *loaded;
    }

    Catalogue ru;
};

bool isLatinLetter(QChar c) { return c.isLetter() && c.script() == QChar::Script_Latin; }

bool isCyrillicLetter(QChar c) { return c.isLetter() && c.script() == QChar::Script_Cyrillic; }

// The keys whose Russian text keeps Latin letters: terms such as DNS, VPN, QR,
// WebDAV, URL, Fakeip, Clash and the product name, texts wholly in Latin
// letters, and the three templates that carry such a term.
QSet<QString> keysWithLatin() {
    const char *keys[] = {
        // Latin terms inside Russian sentences.
        "accessControlAllowDesc",
        "accessControlNotAllowDesc",
        "addressHelp",
        "addressTip",
        "allowBypass",
        "allowBypassDesc",
        "allowLan",
        "appendSystemDns",
        "appendSystemDnsTip",
        "autoSetSystemDns",
        "backupAndRestoreDesc",
        "compatibleDesc",
        "connDiagDesc",
        "dataCollectionContent",
        "defaultNameserverDesc",
        "desc",
        "destinationIPASN",
        "detectionTip",
        "diagDeviceId",
        "diagDomainSni",
        "dnsDesc",
        "dnsHijacking",
        "dnsMode",
        "enhancedMode",
        "externalControllerDesc",
        "fakeipFilter",
        "fakeipRange",
        "fallbackDesc",
        "fallbackFilter",
        "geoipCode",
        "hostsDesc",
        "importFromURL",
        "importUrl",
        "intranetIP",
        "ipv6Desc",
        "ipv6InboundDesc",
        "keepAliveIntervalDesc",
        "loopback",
        "loopbackDesc",
        "noResolve",
        "noTrafficHint",
        "overrideDns",
        "overrideDnsDesc",
        "pleaseBindWebDAV",
        "pleaseUploadValidQrcode",
        "preferH3Desc",
        "profileUrlInvalidValidationDesc",
        "profileUrlNullValidationDesc",
        "providerVps",
        "proxyPortDesc",
        "qrSaved",
        "qrcode",
        "qrcodeDesc",
        "redirPort",
        "remoteBackupDesc",
        "respectRulesDesc",
        "restoreFromWebDAVDesc",
        "saveQrImage",
        "scanQrHint",
        "scanQrToJoin",
        "scanToDownload",
        "scanToPay",
        "shareSubtitle",
        "shareToTelegram",
        "socksPort",
        "sourceIp",
        "startVpn",
        "statusDesc",
        "stopVpn",
        "systemProxyDesc",
        "tcpConcurrent",
        "tcpConcurrentDesc",
        "telegramGroup",
        "testUrl",
        "tproxyPort",
        "urlDesc",
        "useHosts",
        "useSystemHosts",
        "vpnConfigChangeDetected",
        "vpnDesc",
        "vpnEnableDesc",
        "vpnSystemProxyDesc",
        "vpnTip",
        "webDAVConfiguration",
        // Wholly Latin.
        "action_tun",
        "tun",
        "url",
        "logcat",
        "providerCloudflare",
        "appBrand",
        "ipcidr",
        "diagIpsCount",
        // Templates.
        "otherVpnDetected",
        "shareMsgTemplate",
        "urlTip",
    };
    QSet<QString> set;
    for (const char *k : keys) set.insert(S(k));
    return set;
}

QStringList wordsOf(const QString &text) {
    static const QRegularExpression nonLetters(QStringLiteral("[^\\p{L}]+"));
    return withoutPlaceholders(text).split(nonLetters, Qt::SkipEmptyParts);
}

// Exactly the listed texts hold Latin letters: a term translated away fails as
// surely as an English word left in a Russian sentence.
TEST_F(RussianLintTest, LatinLettersOnlyInTheTextsThatKeepTerms) {
    const QSet<QString> expected = keysWithLatin();
    ASSERT_EQ(expected.size(), 95);
    QSet<QString> found;
    for (const CatalogueText &t : ru.texts) {
        const QString text = withoutPlaceholders(t.text);
        if (std::any_of(text.cbegin(), text.cend(), isLatinLetter)) found.insert(t.key);
    }
    for (const QString &key : found - expected) ADD_FAILURE() << key.toStdString() << " holds Latin letters";
    for (const QString &key : expected - found) ADD_FAILURE() << key.toStdString() << " lost its Latin term";
}

// "VPN" typed with a Cyrillic "В", or "Рrofile" with a Cyrillic "Р", reads the
// same and searches differently.
TEST_F(RussianLintTest, NoWordMixesLatinAndCyrillic) {
    for (const CatalogueText &t : ru.texts) {
        for (const QString &word : wordsOf(t.text)) {
            const bool latin = std::any_of(word.cbegin(), word.cend(), isLatinLetter);
            const bool cyrillic = std::any_of(word.cbegin(), word.cend(), isCyrillicLetter);
            EXPECT_FALSE(latin && cyrillic) << t.key.toStdString() << ": " << word.toStdString();
        }
    }
}

// Words of this catalogue's vocabulary that are written with "ё"; their "е"
// spelling must not appear.
TEST_F(RussianLintTest, YoIsKept) {
    const QSet<QString> withoutYo = {
        S("кошелек"),   S("еще"),        S("ее"),        S("платеж"),   S("отменен"),  S("возвращен"), S("включен"),
        S("закреплен"), S("обновлен"),   S("поврежден"), S("запрещен"), S("сохранен"), S("отклонен"),  S("возобновлен"),
        S("подключен"), S("переключен"), S("сменен"),    S("зачтен"),   S("завершен"), S("истек"),     S("прошел"),
        S("идет"),      S("ведется"),    S("удается"),   S("имен"),     S("темная"),   S("темный"),
    };
    const char *withoutYoStems[] = {"черн", "включенн", "закрепленн", "удаленн", "незавершенн", "надежн"};
    int yo = 0;
    for (const CatalogueText &t : ru.texts) {
        yo += t.text.count(u'ё');
        for (const QString &word : wordsOf(t.text)) {
            const QString w = word.toLower();
            EXPECT_FALSE(withoutYo.contains(w)) << t.key.toStdString() << ": " << word.toStdString();
            for (const char *stem : withoutYoStems)
                EXPECT_FALSE(w.startsWith(S(stem))) << t.key.toStdString() << ": " << word.toStdString();
        }
    }
    EXPECT_GT(yo, 40);
}

// Each plural form is the count, a space and the words; the other form has
// the words of the few form.
TEST_F(RussianLintTest, PluralFormsAreTheCountAndTheirWords) {
    for (const char *key : {"minutesAgo", "hoursAgo", "daysAgo", "monthsAgo", "yearsAgo"}) {
        QStringList forms;
        for (const char *form : {"one", "few", "many", "other"}) {
            const QString text = ru.text(S(key), S(form));
            EXPECT_TRUE(text.startsWith(S("{count} "))) << key << " " << form;
            forms.append(text);
        }
        EXPECT_EQ(forms.at(3), forms.at(1)) << key;
        EXPECT_EQ(QSet<QString>(forms.cbegin(), forms.cend()).size(), 3) << key;
    }
}

}  // namespace
