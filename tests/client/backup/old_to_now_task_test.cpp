#include "common/task/store/old_to_now_task.h"
#include "common/task/store/restore_task.h"
#include "file_fixture.h"
#include "support/temp_home.h"
#include "zip_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace Qt::StringLiterals;

namespace {

// Settings of the first layout: two profiles, global rules, scripts with text
// ids, one script unusable and one old id ("s1") shared by a script and a rule.
const char *oldSettings = R"({
  "isAccessControl": true,
  "accessControl": {"mode": "rejectSelected"},
  "vpnProps": {"enable": true},
  "dav": {"uri": "https://dav.example", "user": "me", "password": ""},
  "appSetting": {"recoveryStrategy": "override", "locale": "en"},
  "proxiesStyle": {"type": "list"},
  "scripts": [
    {"id": "s1", "label": "rewrite", "content": "function main(c) { return c }"},
    {"id": "s2", "label": "no content"}
  ],
  "rules": [{"id": "g1", "value": "DOMAIN,a.com,DIRECT"}, {"id": "s1", "value": "MATCH,PROXY"}],
  "profiles": [
    {"id": "1001", "label": "Home", "autoUpdateDuration": 86400000000,
     "overwrite": {"type": "standard",
                   "standardOverwrite": {"addedRules": [{"id": "r1", "value": "DOMAIN,b.com,REJECT", "order": "a0"}],
                                         "disabledRuleIds": ["g1", "r2", "unknown"]}}},
    {"id": "1002", "label": "Work", "autoUpdateDuration": 86400000000,
     "overwrite": {"type": "script", "scriptOverwrite": {"scriptId": "s2"},
                   "standardOverwrite": {"addedRules": [{"id": "r2", "value": "DOMAIN,c.com,DIRECT"},
                                                        {"id": "r1", "value": "DOMAIN,b.com,REJECT"}]}}},
    {"label": "no id: skipped"}
  ],
  "currentProfileId": "1002"
})";

TEST(OldToNowTask, AnOldLayoutArchiveIsMigratedEndToEnd) {
    pelko::testing::TempDir dir;
    const QString home = qpath(dir / "home");
    const QString archive = qpath(dir / "backup.zip");
    ASSERT_TRUE(writeZipFixture(archive, {{"config.json", oldSettings},
                                          {"database.sqlite", "ignored for the old layout"},
                                          {"profiles/1001.yaml", "profile one"},
                                          {"profiles/1002.yaml", "profile two"}}));
    const auto restored = _restoreTask(archive, home + u"/restore"_s, home);
    ASSERT_TRUE(restored.isSuccess()) << restored.message.toStdString();
    ASSERT_TRUE(restored->files->place().isSuccess());
    const MigrationData &m = restored->data;

    // Settings under the current keys, old keys kept beside them.
    ASSERT_TRUE(m.configMap.has_value());
    const Json &c = *m.configMap;
    EXPECT_EQ(c["accessControl"]["enable"], true);
    EXPECT_EQ(c["vpnProps"]["accessControl"]["mode"], "rejectSelected");
    EXPECT_EQ(c["vpnProps"]["accessControlProps"]["enable"], true);
    EXPECT_EQ(c["davProps"]["uri"], "https://dav.example");
    EXPECT_EQ(c["appSettingProps"]["restoreStrategy"], "override");
    EXPECT_EQ(c["appSettingProps"]["locale"], "en");
    EXPECT_EQ(c["proxiesStyleProps"]["type"], "list");
    EXPECT_TRUE(c.contains("dav"));

    // One id table: "s1" is a script and a rule with one new id; r1 met twice.
    ASSERT_EQ(m.scripts.size(), 1);
    const qint64 s1 = m.scripts[0].id;
    EXPECT_EQ(m.scripts[0].label, u"rewrite"_s);
    EXPECT_EQ(readFile(home + u"/scripts/%1.js"_s.arg(s1)), "function main(c) { return c }");
    ASSERT_EQ(m.rules.size(), 5);
    const qint64 g1 = m.rules[0].id, r1 = m.rules[2].id, r2 = m.rules[3].id;
    EXPECT_EQ(m.rules[1].id, s1);
    EXPECT_EQ(m.rules[4].id, r1);
    EXPECT_EQ(m.rules[2].order, std::optional<QString>(u"a0"_s));

    ASSERT_EQ(m.profiles.size(), 2);
    const qint64 p1 = m.profiles[0].id, p2 = m.profiles[1].id;
    EXPECT_EQ(m.profiles[0].label, u"Home"_s);
    // r2 is added by the later profile: p1 cannot disable it; "unknown" is dropped.
    const auto link = [](std::optional<qint64> profile, qint64 rule, std::optional<RuleScene> scene) {
        return ProfileRuleLink{profile, rule, scene, std::nullopt};
    };
    const QList<ProfileRuleLink> links{link(std::nullopt, g1, std::nullopt), link(std::nullopt, s1, std::nullopt),
                                       link(p1, r1, RuleScene::added),       link(p1, g1, RuleScene::disabled),
                                       link(p2, r2, RuleScene::added),       link(p2, r1, RuleScene::added)};
    EXPECT_EQ(m.links, links);
    EXPECT_EQ(m.profiles[0].overwriteType, OverwriteType::standard);
    EXPECT_FALSE(m.profiles[1].scriptId.has_value());  // s2 had no content
    EXPECT_EQ(m.profiles[1].overwriteType, OverwriteType::script);
    EXPECT_EQ(c["currentProfileId"], p2);

    // The profile files come out of the archive under their new ids.
    EXPECT_EQ(readFile(home + u"/profiles/%1.yaml"_s.arg(p1)), "profile one");
    EXPECT_EQ(readFile(home + u"/profiles/%1.yaml"_s.arg(p2)), "profile two");
    EXPECT_FALSE(QFileInfo::exists(home + u"/profiles/1001.yaml"_s));
}

TEST(OldToNowTask, ProfileFilesMoveToTheirNewIdsAtStartUp) {
    pelko::testing::TempDir dir;
    const QString home = qpath(dir / "home");
    QDir().mkpath(home + u"/profiles"_s);
    QFile f(home + u"/profiles/1700000000.yaml"_s);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old file");
    f.close();
    Json settings =
        Json::parse(R"({"profiles":[{"id":"1700000000","autoUpdateDuration":1},{"id":"9","autoUpdateDuration":1}],
                                    "currentProfileId":"nope"})");
    const auto m = _oldToNowTask(settings, home, home);
    ASSERT_TRUE(m.isSuccess()) << m.message.toStdString();
    const qint64 moved = m->profiles[0].id;
    EXPECT_EQ(readFile(home + u"/profiles/%1.yaml"_s.arg(moved)), "old file");
    EXPECT_TRUE(QFileInfo::exists(home + u"/profiles/1700000000.yaml"_s));  // the old name stays for pruning
    EXPECT_FALSE(QFileInfo::exists(home + u"/profiles/%1.yaml"_s.arg(m->profiles[1].id)));
    EXPECT_FALSE(QFileInfo::exists(home + u"/profiles/9.yaml"_s)) << "a missing file is never made";
    EXPECT_TRUE((*m->configMap)["currentProfileId"].is_null());
}

// The same old data converted again (a start that stopped after writing the
// rows converts it once more) gives the same ids, so rows and files land on the
// earlier ones; the ids grow in the order the data lists its entries, as a list
// without order keys is shown by id; other data gives other ids.
TEST(OldToNowTask, TheSameDataGivesTheSameIdsInTheOrderMet) {
    pelko::testing::TempDir dir;
    const QString home = qpath(dir / "home");
    const auto ids = [&home](const char *settings) {
        const auto m = _oldToNowTask(Json::parse(settings), home, home);
        EXPECT_TRUE(m.isSuccess()) << m.message.toStdString();
        QList<qint64> out;
        if (!m.isSuccess()) return out;
        for (const Script &script : m->scripts) out << script.id;
        for (const Rule &rule : m->rules) out << rule.id;
        for (const Profile &profile : m->profiles) out << profile.id;
        return out;
    };
    const QList<qint64> first = ids(oldSettings);
    EXPECT_EQ(ids(oldSettings), first);
    // The script s1; the rules g1, s1, r1, r2, r1; the profiles 1001 and 1002.
    ASSERT_EQ(first.size(), 8);
    // Met first: s1, g1, 1001, its added r1, 1002, its added r2.
    const QList<qint64> inOrderMet{first[0], first[1], first[6], first[3], first[7], first[4]};
    EXPECT_TRUE(std::is_sorted(inOrderMet.begin(), inOrderMet.end()));
    EXPECT_EQ(std::set<qint64>(inOrderMet.begin(), inOrderMet.end()).size(), inOrderMet.size());

    const QList<qint64> other = ids(R"({"profiles":[{"id":"1001","label":"Home","autoUpdateDuration":1}]})");
    ASSERT_EQ(other.size(), 1);
    EXPECT_FALSE(first.contains(other[0]));
}

TEST(OldToNowTask, ScriptsComeFromTheOlderPlaceWhenTheListIsEmpty) {
    pelko::testing::TempDir dir;
    const QString home = qpath(dir / "home");
    Json settings = Json::parse(R"({"scripts":[],"scriptProps":{"scripts":[{"id":"a","label":"A","content":"x"}]}})");
    const auto m = _oldToNowTask(settings, home, home);
    ASSERT_TRUE(m.isSuccess()) << m.message.toStdString();
    ASSERT_EQ(m->scripts.size(), 1);
    EXPECT_EQ(readFile(home + u"/scripts/%1.js"_s.arg(m->scripts[0].id)), "x");
}

TEST(OldToNowTask, ValuesOfTheWrongKindFailTheWholeConversion) {
    pelko::testing::TempDir dir;
    const QString home = qpath(dir / "home");
    for (const char *bad : {R"({"rules":[{"id":7,"value":"MATCH,DIRECT"}]})", R"({"rules":[{"id":"a"}]})",
                            R"({"profiles":[{"id":5}]})", R"({"scripts":[{"id":"a","label":"A","content":3}]})",
                            R"({"rules":{"id":"a"}})", R"({"appSetting":[]})", R"([1,2])"}) {
        SCOPED_TRACE(bad);
        EXPECT_TRUE(_oldToNowTask(Json::parse(bad), home, home).isError());
    }
}

}  // namespace
