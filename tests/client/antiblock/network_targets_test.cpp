#include "common/antiblock/network_targets.h"
#include "common/antiblock/rescue_labels.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(NetworkTargets, BuildValuesAreCompleteAndTheSecretIsNotInSource) {
    const NetworkTargets t = NetworkTargets::builtIn();
    EXPECT_EQ(t.appSecretHex.size(), 64);
    // The bundle format fixes both label lengths; a sealing tool made to it
    // must open with the defaults.
    EXPECT_EQ(t.rescueHkdfInfo.size(), 14);
    EXPECT_EQ(t.rescueAad.size(), 6);
    for (const QString &label : {t.rescueHkdfInfo, t.rescueAad})
        for (const QChar c : label) EXPECT_TRUE(c.unicode() >= 0x20 && c.unicode() < 0x7f) << label.toStdString();
    EXPECT_TRUE(t.resolverR1.startsWith(u"https://"_s));
    EXPECT_TRUE(t.resolverR2.startsWith(u"https://"_s));
    EXPECT_TRUE(t.resolverR3.startsWith(u"https://"_s));
    EXPECT_FALSE(t.hostA1.isEmpty());
    EXPECT_EQ(t.builtinPort, 443);
}

TEST(NetworkTargets, OverridesReplaceOnlyWhatTheyNameAndRejectWrongTypes) {
    NetworkTargets t = NetworkTargets::builtIn();
    const QString secret = t.appSecretHex;
    ASSERT_TRUE(
        t.applyOverrides(R"({"hostA1":"gw-a.test","addrE":"127.0.0.2","builtinPort":8443,"cdnSeeds":["127.0.0.3"]})"));
    EXPECT_EQ(t.hostA1, u"gw-a.test"_s);
    EXPECT_EQ(t.addrE, u"127.0.0.2"_s);
    EXPECT_EQ(t.builtinPort, 8443);
    EXPECT_EQ(t.cdnSeeds, QStringList{u"127.0.0.3"_s});
    EXPECT_EQ(t.appSecretHex, secret);

    const NetworkTargets before = t;
    EXPECT_FALSE(t.applyOverrides(R"({"hostA1":"x","addrE":7})"));
    EXPECT_EQ(t.hostA1, before.hostA1);  // nothing applied from a bad file
    EXPECT_FALSE(t.applyOverrides("not json"));
    EXPECT_FALSE(t.applyOverrides("[1]"));
    EXPECT_TRUE(NetworkTargets::overridesAllowed());  // tests run in a non-production build
}

TEST(NetworkTargets, OverriddenRescueLabelsMustKeepTheBundleFormatsLengths) {
    struct Case {
        const char *name;
        const char *json;
        const char *refusal;  // empty: accepted
    };
    const Case cases[] = {
        {"both of the right length", R"({"rescueHkdfInfo":"abcdefghijklmn","rescueAad":"uvwxyz"})", ""},
        {"info too short", R"({"rescueHkdfInfo":"pelko-rescue"})",
         R"(rescueHkdfInfo must be 14 printable ASCII characters, not "pelko-rescue")"},
        {"info too long", R"({"rescueHkdfInfo":"pelko-rescue-v10"})", "rescueHkdfInfo must be 14"},
        {"info not ASCII", R"({"rescueHkdfInfo":"pelko-rescu\u00e9-1"})", "rescueHkdfInfo must be 14"},
        {"associated data too long", R"({"rescueAad":"pelko-rescue-aad-v1"})",
         R"(rescueAad must be 6 printable ASCII characters, not "pelko-rescue-aad-v1")"},
        {"associated data empty", R"({"rescueAad":""})", "rescueAad must be 6"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NetworkTargets t = NetworkTargets::builtIn();
        const NetworkTargets before = t;
        const bool applied = t.applyOverrides(c.json);
        const QString refusal = QString::fromUtf8(c.refusal);
        EXPECT_EQ(applied, refusal.isEmpty());
        if (refusal.isEmpty()) continue;
        EXPECT_EQ(t.rescueHkdfInfo, before.rescueHkdfInfo);
        EXPECT_EQ(t.rescueAad, before.rescueAad);
        // What the refusal says, as the override file's warning carries it.
        NetworkTargets wanted = before;
        const nlohmann::json j = nlohmann::json::parse(c.json);
        if (j.contains("rescueHkdfInfo"))
            wanted.rescueHkdfInfo = QString::fromStdString(j["rescueHkdfInfo"].get<std::string>());
        if (j.contains("rescueAad")) wanted.rescueAad = QString::fromStdString(j["rescueAad"].get<std::string>());
        const Result<void> checked = checkRescueLabels(wanted.rescueHkdfInfo, wanted.rescueAad);
        ASSERT_FALSE(checked.ok());
        EXPECT_TRUE(checked.error().startsWith(refusal)) << checked.error().toStdString();
    }
}

}  // namespace
