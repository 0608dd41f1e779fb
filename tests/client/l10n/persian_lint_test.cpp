// The writing rules of the Persian catalogue, checked over every text and every
// plural form as the program reads them. Each rule names the keys that may (and
// then must) hold what it looks for; a translation that slips an Arabic letter,
// a Latin comma, a direction mark or a stray digit into a text fails here.
#include "l10n/intl/messages_all.h"
#include "l10n/message_schema.h"
#include "l10n_test_text.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

#include <functional>
#include <optional>

namespace {

constexpr char16_t kZwnj = u'\u200C';

const MessageLookup &persian() {
    const MessageLookup *fa = findExact(S("fa"));
    EXPECT_NE(fa, nullptr);
    static const MessageLookup empty(S("fa"), {});
    return fa ? *fa : empty;
}

// The fixed text of each form of a message; arguments are left empty, so only
// the catalogue's own characters are looked at.
QStringList formsOf(const QString &key) {
    const Message *m = persian().find(key);
    if (!m) return {};
    const RoutineSpec *spec = routineSpec(key);
    if (spec && spec->plural) return {m->format({}, PluralCategory::One), m->format({}, PluralCategory::Other)};
    return {m->format({}, PluralCategory::Other)};
}

QSet<QString> keysWhere(const std::function<bool(const QString &)> &holds) {
    QSet<QString> keys;
    for (const QString &key : messageKeys())
        for (const QString &form : formsOf(key))
            if (holds(form)) keys.insert(key);
    return keys;
}

QSet<QString> keySet(std::initializer_list<const char *> keys) {
    QSet<QString> set;
    for (const char *k : keys) set.insert(S(k));
    return set;
}

std::string sorted(const QSet<QString> &keys) {
    QStringList list = keys.values();
    list.sort();
    return list.join(S(", ")).toStdString();
}

std::function<bool(const QString &)> containsAny(const QString &chars) {
    return [chars](const QString &text) {
        return std::any_of(chars.begin(), chars.end(), [&](QChar c) { return text.contains(c); });
    };
}

std::function<bool(const QString &)> matches(const char *pattern) {
    const QRegularExpression re(S(pattern));
    EXPECT_TRUE(re.isValid()) << pattern;
    return [re](const QString &text) { return re.match(text).hasMatch(); };
}

struct Rule {
    const char *name;
    std::function<bool(const QString &)> holds;
    // The keys whose texts hold it, exactly; empty when no text may.
    std::optional<QSet<QString>> keys;
    // Or, where the texts are ours to choose, only how many hold it.
    std::optional<int> count;
};

TEST(PersianLintTest, EachRuleHoldsInExactlyItsTexts) {
    ASSERT_NE(findExact(S("fa")), nullptr);
    const QSet<QString> none;
    const QSet<QString> pluralKeys = keySet({"daysAgo", "hoursAgo", "minutesAgo", "monthsAgo", "yearsAgo"});
    const Rule rules[] = {
        {"Arabic yeh", containsAny(S("\u064A")), none, {}},
        {"Arabic kaf", containsAny(S("\u0643")), none, {}},
        {"Arabic-Indic digits", matches("[\u0660-\u0669]"), none, {}},
        {"Latin comma, semicolon or question mark", containsAny(S(",;?")), none, {}},
        {"direction marks", containsAny(S("\u200E\u200F\u202A\u202B\u202C\u202D\u202E")), none, {}},
        {"full-width colon", containsAny(S("\uFF1A")), none, {}},
        {"Persian digits",
         matches("[\u06F0-\u06F9]"),
         keySet({"externalControllerDesc", "provisionSubtitle", "perHalfYearShort", "perTwoYearShort",
                 "perThreeYearShort", "rescueWhenBody", "portTip"})
             .unite(pluralKeys),
         {}},
        // Digits 0-9 belong to the Latin terms alone; counts come in as arguments.
        {"ASCII digits outside IPv6 and http/3",
         [](const QString &t) {
             return QString(t).remove(S("IPv6")).remove(S("http/3")).contains(QRegularExpression(S("[0-9]")));
         },
         none,
         {}},
        {"combining hamza above", containsAny(S("\u0654")), keySet({"connFailProxyTaken", "connStepData"}), {}},
        {"combining hamza not after a heh", matches("[^\u0647]\u0654|^\u0654"), none, {}},
        {"fathatan not on a word-final alef", matches("[^\u0627]\u064B|\u064B[\u0600-\u06FF]"), none, {}},
        {"ellipsis character",
         containsAny(S("\u2026")),
         keySet({"connSwitchingNode", "diagRefreshing", "provisionStepKeys", "rescueCodeHint", "rescuing",
                 "settingUpLine"}),
         {}},
        {"three full stops",
         matches("\\.\\.\\."),
         keySet({"checking", "connecting", "loading", "refreshingUserInfo", "startVpn", "stopVpn"}),
         {}},
        {"em dash", containsAny(S("\u2014")), {}, 9},
        {"middle dot", containsAny(S("\u00B7")), {}, 3},
        {"single right angle quote", containsAny(S("\u203A")), keySet({"viewDetails"}), {}},
        {"exclamation mark", containsAny(S("!")), keySet({"rescueOk"}), {}},
        {"equals sign", containsAny(S("=")), keySet({"blockedLegend"}), {}},
        {"line break",
         containsAny(S("\n")),
         keySet({"dataCollectionContent", "inviteInfo", "rescueWhenBody", "rescueAutoOk", "rescueBad", "rescueOk"}),
         {}},
        // A non-joiner that is the first or last character, stands beside a
        // space or punctuation, follows a letter that never joins on, or is doubled.
        {"misplaced non-joiner",
         matches("^\u200C|\u200C$|[^\u0600-\u06FF]\u200C|\u200C[^\u0600-\u06FF]|["
                 "\u0627\u0622\u062F\u0630\u0631\u0632\u0698\u0648]\u200C"),
         none,
         {}},
        // The verb prefix and the plural suffix are joined with a non-joiner, never a space.
        {"verb prefix written apart", matches("(^|\\s)\u0646?\u0645\u06CC\\s"), none, {}},
        {"plural suffix written apart", matches("\\s\u0647\u0627(\u06CC)?(\\s|$|[.:\u060C\u061B\u061F])"), none, {}},
    };
    for (const Rule &rule : rules) {
        const QSet<QString> found = keysWhere(rule.holds);
        if (rule.keys) {
            EXPECT_EQ(sorted(found), sorted(*rule.keys)) << rule.name;
        }
        if (rule.count) {
            EXPECT_EQ(found.size(), *rule.count) << rule.name << ": held by " << sorted(found);
        }
    }
}

// The catalogue's non-joiners, counted as the program reads them: a lost or an
// added one shows here even where the text still looks the same on screen.
TEST(PersianLintTest, NonJoinerCount) {
    int total = 0;
    int simpleTexts = 0;
    int routines = 0;
    for (const QString &key : messageKeys()) {
        int inKey = 0;
        for (const QString &form : formsOf(key)) inKey += static_cast<int>(form.count(QChar(kZwnj)));
        total += inKey;
        if (inKey > 0) ++(routineSpec(key) ? routines : simpleTexts);
    }
    EXPECT_EQ(total, 356);
    EXPECT_EQ(simpleTexts, 264);
    EXPECT_EQ(routines, 8);
}

// Latin letters stand only where the catalogue keeps a name or technical term,
// and each of those texts keeps its term.
TEST(PersianLintTest, LatinLettersOnlyInTheirTerms) {
    const std::pair<const char *, std::initializer_list<const char *>> terms[] = {
        {"DNS",
         {"appendSystemDns", "appendSystemDnsTip", "autoSetSystemDns", "defaultNameserverDesc", "dnsDesc",
          "dnsHijacking", "dnsMode", "fallbackDesc", "overrideDns", "overrideDnsDesc", "respectRulesDesc",
          "statusDesc"}},
        {"VPN",
         {"accessControlAllowDesc", "accessControlNotAllowDesc", "allowBypass", "allowBypassDesc", "startVpn",
          "stopVpn", "vpnConfigChangeDetected", "vpnDesc", "vpnTip", "otherVpnDetected"}},
        {"QR",
         {"pleaseUploadValidQrcode", "qrSaved", "qrcode", "qrcodeDesc", "saveQrImage", "scanQrHint", "scanQrToJoin"}},
        {"WebDAV",
         {"addressHelp", "addressTip", "backupAndRestoreDesc", "pleaseBindWebDAV", "remoteBackupDesc",
          "restoreFromWebDAVDesc", "webDAVConfiguration"}},
        {"IP", {"connDiagDesc", "intranetIP", "noResolve", "sourceIp"}},
        {"URL", {"importFromURL", "importUrl", "url", "urlDesc", "urlTip"}},
        {"Clash", {"compatibleDesc", "externalControllerDesc", "proxyPortDesc"}},
        {"Hosts", {"hostsDesc", "useHosts", "useSystemHosts"}},
        {"TCP", {"keepAliveIntervalDesc", "tcpConcurrent", "tcpConcurrentDesc"}},
        {"VpnService", {"systemProxyDesc", "vpnEnableDesc", "vpnSystemProxyDesc"}},
        {"HTTP", {"systemProxyDesc", "vpnSystemProxyDesc"}},
        {"bootstrap", {"diagBootstrapSet", "diagNoneBootstrap"}},
        {"Fake-IP", {"fakeipFilter", "fakeipRange"}},
        {"Geo", {"geodataLoader", "geodataLoaderDesc"}},
        {"GeoIP", {"destinationGeoIP", "geoipCode"}},
        {"IPv6", {"ipv6Desc", "ipv6InboundDesc"}},
        {"TUN", {"enhancedMode", "noTrafficHint", "tun", "action_tun"}},
        {"Pelko VPN", {"appBrand", "scanToDownload", "shareSubtitle", "shareMsgTemplate"}},
        {"Firebase Crashlytics", {"dataCollectionContent"}},
        {"http/3", {"preferH3Desc"}},
        {"DOH", {"preferH3Desc"}},
        {"loopback", {"loopbackDesc"}},
        {"UWP", {"loopbackDesc"}},
        {"proxy-server-nameserver", {"respectRulesDesc"}},
        {"Administrator", {"tunDesc"}},
        {"API", {"detectionTip"}},
        {"Fallback", {"fallback"}},
        {"handshake", {"unifiedDelayDesc"}},
        {"IP-ASN", {"destinationIPASN"}},
        {"LAN", {"allowLanDesc"}},
        {"Loopback", {"loopback"}},
        {"Mixed", {"mixedPort"}},
        {"Redir", {"redirPort"}},
        {"SNI", {"diagDomainSni"}},
        {"Socks", {"socksPort"}},
        {"Stack", {"stackMode"}},
        {"Tproxy", {"tproxyPort"}},
        {"VPS", {"providerVps"}},
        {"Fidelity", {"fidelityScheme"}},
        {"TonalSpot", {"tonalSpotScheme"}},
        {"Logcat", {"logcat"}},
        {"Cloudflare", {"providerCloudflare"}},
        {"IP-CIDR", {"ipcidr"}},
        {"IP", {"diagIpsCount"}},
    };
    QSet<QString> allowed;
    for (const auto &[term, keys] : terms) {
        for (const char *key : keys) {
            allowed.insert(S(key));
            EXPECT_TRUE(formsOf(S(key)).join(u'\n').contains(S(term))) << key << " lost " << term;
        }
    }
    for (const QString &key : keysWhere(matches("[A-Za-z]")))
        EXPECT_TRUE(allowed.contains(key)) << key.toStdString() << ": " << formsOf(key).join(u'\n').toStdString();
}

}  // namespace
