/*
 * Checks the set of values that tells the client where to connect. The defaults from builtIn()
 * must be filled in and well formed, and a parsed JSON override must change the fields it names
 * and leave the compared others as they were. Both tests work on their own copy of the defaults.
 */
#include "common/antiblock/network_targets.h"
#include "common/antiblock/rescue_labels.h"
#include "common/network_overrides.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(NetworkTargets, BuildValuesAreCompleteAndTheSecretIsNotInSource) {
    const NetworkTargets t = NetworkTargets::builtIn();
    // The length is compared and not the value, so neither the source nor a failure message shows
    // it.
    EXPECT_EQ(t.appSecretHex.size(), 64);
    // The bundle format fixes both label lengths; a sealing tool made to it
    // must open with the defaults.
    EXPECT_EQ(t.rescueHkdfInfo.size(), 14);
    EXPECT_EQ(t.rescueAad.size(), 6);
    // 0x20 to 0x7e is printable ASCII, one byte per character in UTF-8, so the lengths above are
    // byte counts too.
    for (const QString &label : {t.rescueHkdfInfo, t.rescueAad})
        for (const QChar c : label) EXPECT_TRUE(c.unicode() >= 0x20 && c.unicode() < 0x7f) << label.toStdString();
    EXPECT_TRUE(t.resolverR1.startsWith(u"https://"_s));
    EXPECT_TRUE(t.resolverR2.startsWith(u"https://"_s));
    EXPECT_TRUE(t.resolverR3.startsWith(u"https://"_s));
    EXPECT_FALSE(t.hostA1.isEmpty());
    EXPECT_EQ(t.builtinPort, 443);
}

TEST(NetworkTargets, OverridesReplaceOnlyWhatTheyName) {
    // The two replacement labels keep the format's lengths: a to n is 14 characters, u to z is 6.
    const Result<NetworkOverrides> overrides = NetworkOverrides::parse(
        R"({"hostA1":"gw-a.test","addrE":"127.0.0.2","builtinPort":8443,"cdnSeeds":["127.0.0.3"],)"
        R"("rescueHkdfInfo":"abcdefghijklmn","rescueAad":"uvwxyz"})");
    ASSERT_TRUE(overrides.ok()) << overrides.error().toStdString();
    NetworkTargets t = NetworkTargets::builtIn();
    // Taken before apply(), so the untouched fields can be compared without writing built-in
    // values into the test.
    const NetworkTargets before = t;
    t.apply(*overrides);
    EXPECT_EQ(t.hostA1, u"gw-a.test"_s);
    EXPECT_EQ(t.addrE, u"127.0.0.2"_s);
    EXPECT_EQ(t.builtinPort, 8443);
    EXPECT_EQ(t.cdnSeeds, QStringList{u"127.0.0.3"_s});
    EXPECT_EQ(t.rescueHkdfInfo, u"abcdefghijklmn"_s);
    EXPECT_EQ(t.rescueAad, u"uvwxyz"_s);
    // An overridden label still opens bundles of the format.
    EXPECT_TRUE(checkRescueLabels(t.rescueHkdfInfo, t.rescueAad).ok());
    EXPECT_EQ(t.appSecretHex, before.appSecretHex);
    EXPECT_EQ(t.hostA2, before.hostA2);
    EXPECT_EQ(t.cdnRanges, before.cdnRanges);
    EXPECT_EQ(t.cdnProbePort, before.cdnProbePort);
}

}  // namespace
