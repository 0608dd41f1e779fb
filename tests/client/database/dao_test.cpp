/*
 * Runs the database layer against a real SQLite file: how values are stored, how lists sort, which
 * rows a write touches, how a restore replaces data and when a watched query runs again. Calls
 * return futures of a Result; ok() waits, records a failure and unwraps the data, while plain
 * get() keeps the Result for tests that expect an error. Raw SQL through Fixture::exec seeds or
 * corrupts rows, and Fixture::scalar shows the stored form that the typed reads would hide.
 */
#include "database/database.h"
#include "database/profiles_dao.h"
#include "database/rows.h"
#include "database/rules_dao.h"
#include "database/scripts_dao.h"
#include "database/watched_query.h"

#include "db_test_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

using namespace dbtest;
using namespace std::chrono_literals;
using pelko::testing::TempDir;

namespace {

// Without an order the profile has no position and sorts last. The 24 hours appear in the table as
// 86400000 milliseconds.
Profile profile(qint64 id, std::optional<qint64> order = std::nullopt, const char *label = "p") {
    Profile p;
    p.id = id;
    p.label = QString::fromLatin1(label);
    p.autoUpdateDuration = std::chrono::hours(24);
    p.order = order;
    return p;
}

QList<qint64> ids(const QList<Profile> &profiles) {
    QList<qint64> out;
    for (const auto &p : profiles) out.push_back(p.id);
    return out;
}

QList<qint64> ruleIds(const QList<Rule> &rules) {
    QList<qint64> out;
    for (const auto &r : rules) out.push_back(r.id);
    return out;
}

// A failure is recorded but does not stop the test, because fatal assertions cannot be used in a
// function that returns a value. The caller then gets an empty T, so check the size before
// indexing into a returned list.
template <class T>
T ok(QFuture<Result<T>> f) {
    auto r = get(std::move(f));
    EXPECT_TRUE(r.isSuccess()) << r.message.toStdString();
    return r.data.value_or(T{});
}

void ok(QFuture<Result<void>> f) {
    auto r = get(std::move(f));
    EXPECT_TRUE(r.isSuccess()) << r.message.toStdString();
}

// A database in a temp folder with a second connection for inspection.
struct Fixture {
    TempDir dir;
    QString path = pathIn(dir, "database.sqlite");
    // Opened last because it needs the path, and closed first, before the folder is removed.
    Database db{path};

    void exec(const std::string &sql) {
        // The flags are only what watchers are told; they do not limit the SQL, which may also
        // touch other tables such as scripts.
        ok(db.write<bool>(DbTable::rules | DbTable::links | DbTable::profiles, [sql](SQLite::Database &c) {
            c.exec(sql);
            return true;
        }));
    }
    std::string scalar(const std::string &sql) {
        return ok(db.read<std::string>([sql](SQLite::Database &c) {
            // Reads the first column of the first row as text, so numbers are compared as strings.
            // SQL NULL becomes the word NULL to stay distinct from an empty string.
            const auto v = c.execAndGet(sql);
            return v.isNull() ? std::string("NULL") : v.getString();
        }));
    }
};

}  // namespace

TEST(ProfileRows, StoredColumnsFollowTheStorageRules) {
    Fixture f;
    Profile p = profile(7);
    p.lastUpdateDate = QDateTime::fromMSecsSinceEpoch(1'700'000'000'750);
    // The keys are deliberately out of alphabetical order, so sorting anywhere on the way to the
    // table or back would show.
    p.selectedMap = OrderedStringMap{{u"b"_qs, u"1"_qs}, {u"a"_qs, u"2"_qs}};
    p.unfoldSet = OrderedStringSet{u"z"_qs, u"y"_qs};
    ok(f.db.profilesDao().put(ProfilesCompanionExt::toCompanion(p)));
    Profile empty = profile(8);
    ok(f.db.profilesDao().put(ProfilesCompanionExt::toCompanion(empty)));

    EXPECT_EQ(f.scalar(R"(SELECT "last_update_date" FROM "profiles" WHERE "id" = 7)"), "1700000000");
    EXPECT_EQ(f.scalar(R"(SELECT "auto_update_duration_millis" FROM "profiles" WHERE "id" = 7)"), "86400000");
    EXPECT_EQ(f.scalar(R"(SELECT "selected_map" FROM "profiles" WHERE "id" = 7)"), R"({"b":"1","a":"2"})");
    EXPECT_EQ(f.scalar(R"(SELECT "unfold_set" FROM "profiles" WHERE "id" = 7)"), R"(["z","y"])");
    // Two columns are checked in one query: the type is stored by name and the flag as 1, which
    // joins to standard1.
    EXPECT_EQ(f.scalar(R"(SELECT "overwrite_type" || "auto_update" FROM "profiles" WHERE "id" = 7)"), "standard1");
    // Empty collections are stored as {} and [], not as NULL. A NULL in either column would turn
    // the whole joined text into NULL.
    EXPECT_EQ(f.scalar(R"(SELECT "selected_map" || "unfold_set" FROM "profiles" WHERE "id" = 8)"), "{}[]");
    EXPECT_EQ(f.scalar(R"(SELECT "subscription_info" FROM "profiles" WHERE "id" = 8)"), "NULL");

    const auto all = ok(f.db.profilesDao().all());
    ASSERT_EQ(all.size(), 2);
    // The fraction of a second is dropped; the rest comes back as it went in.
    Profile expected = p;
    expected.lastUpdateDate = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);
    EXPECT_EQ(all.at(0), expected);
    // QDateTime equality compares the instant only, so a UTC value would pass the check above; the
    // time zone form needs its own.
    EXPECT_EQ(all.at(0).lastUpdateDate->timeSpec(), Qt::LocalTime);
    EXPECT_EQ(all.at(0).selectedMap.entries().at(0).first, u"b"_qs) << "insertion order kept";
    EXPECT_EQ(all.at(1), empty);
}

TEST(ProfileRows, RowsThatDoNotReadFailTheQuery) {
    // The cases cover an unknown enum name, an array where an object belongs, a number where a
    // string belongs, an object where an array belongs, and text that is not JSON.
    const char *cases[] = {
        R"(UPDATE "profiles" SET "overwrite_type" = 'magic')",       R"(UPDATE "profiles" SET "selected_map" = '[1]')",
        R"(UPDATE "profiles" SET "selected_map" = '{"a":1}')",       R"(UPDATE "profiles" SET "unfold_set" = '{}')",
        R"(UPDATE "profiles" SET "subscription_info" = 'not json')",
    };
    for (const char *corrupt : cases) {
        // A fresh database for each case, since one unreadable row fails the whole list and would
        // hide the effect of the next case.
        Fixture f;
        ok(f.db.profilesDao().put(ProfilesCompanionExt::toCompanion(profile(1))));
        f.exec(corrupt);
        auto r = get(f.db.profilesDao().all());
        EXPECT_TRUE(r.isError()) << corrupt;
    }
    Fixture f;
    f.exec(
        R"(INSERT INTO "profile_rule_mapping" VALUES ('1_x', 1, 1, 'sideways', NULL); INSERT INTO "rules" VALUES (1, 'a'))");
    EXPECT_TRUE(get(f.db.rulesDao().allLinks()).isError());
}

TEST(ProfilesDao, AllSortsByOrderWithEmptyOrdersLastThenById) {
    Fixture f;
    // Orders 0 and 2 put profiles 9 and 5 first; 3, 4 and 8 have none and follow by id. SQLite
    // sorts NULL before numbers by default, so the query has to place the empty orders last
    // itself.
    for (const Profile &p : {profile(5, 2), profile(3), profile(9, 0), profile(8), profile(4)})
        ok(f.db.profilesDao().put(ProfilesCompanionExt::toCompanion(p)));
    EXPECT_EQ(ids(ok(f.db.profilesDao().all())), (QList<qint64>{9, 5, 3, 4, 8}));
}

TEST(ProfilesDao, SetAllKeepsExactlyTheListNumberedByPosition) {
    Fixture f;
    for (qint64 id : {1, 2, 3}) ok(f.db.profilesDao().put(ProfilesCompanionExt::toCompanion(profile(id, id))));
    // Profile 3 is not in the list and its row goes. Profiles 2 and 1 held orders 2 and 1 and now
    // get 0 and 1 from their positions.
    ok(f.db.profilesDao().setAll({profile(2), profile(1)}));
    const auto all = ok(f.db.profilesDao().all());
    EXPECT_EQ(ids(all), (QList<qint64>{2, 1}));
    EXPECT_EQ(all.at(0).order, 0);
    EXPECT_EQ(all.at(1).order, 1);
    ok(f.db.profilesDao().setAll({}));
    EXPECT_TRUE(ok(f.db.profilesDao().all()).isEmpty());
}

TEST(ProfilesDao, UpsertWritesOnlyThePresentColumns) {
    Fixture f;
    Profile p = profile(1, 4, "old");
    p.url = u"https://example.test/sub"_qs;
    ok(f.db.profilesDao().put(ProfilesCompanionExt::toCompanion(p)));
    // Leaves out the order but gives the required columns, since an upsert must also be able to
    // insert. The row keeps order 4 while its label changes.
    ProfilesCompanion partial;
    partial.id = qint64(1);
    partial.label = u"new"_qs;
    partial.url = u"https://example.test/sub"_qs;
    partial.autoUpdateDurationMillis = qint64(5);
    partial.autoUpdate = false;
    partial.overwriteType = OverwriteType::standard;
    partial.selectedMap = OrderedStringMap{};
    partial.unfoldSet = OrderedStringSet{};
    ok(f.db.profilesDao().put(partial));
    const auto all = ok(f.db.profilesDao().all());
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all.at(0).label, u"new"_qs);
    EXPECT_EQ(all.at(0).order, 4) << "an absent column is left alone";
    EXPECT_FALSE(all.at(0).autoUpdate);

    ProfilesCompanion missing;
    missing.id = qint64(2);
    missing.label = u"x"_qs;
    // With the required columns absent the put must fail and name a missing one, here url, rather
    // than store a half-filled row.
    auto r = get(f.db.profilesDao().put(missing));
    EXPECT_TRUE(r.isError());
    EXPECT_TRUE(r.message.contains(u"url"_qs)) << r.message.toStdString();
}

TEST(ProfilesDao, SqlTextInValuesIsStoredNotRun) {
    Fixture f;
    // Pasted into a statement, this text would close the string literal and drop the table. Read
    // back unchanged, it shows that values are kept apart from the SQL.
    const QString hostile = u"x'); DROP TABLE \"profiles\"; --"_qs;
    Profile p = profile(1, 0);
    p.label = hostile;
    // The text also contains double quotes, so it must be escaped in the JSON column as well, or
    // reading the row would fail.
    p.selectedMap = OrderedStringMap{{hostile, hostile}};
    ok(f.db.profilesDao().put(ProfilesCompanionExt::toCompanion(p)));
    const auto all = ok(f.db.profilesDao().all());
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all.at(0).label, hostile);
}

TEST(DatabaseRestore, FourEmptyListsWriteNothingEvenWhenOverriding) {
    Fixture f;
    int notified = 0;
    QObject::connect(&f.db, &Database::tablesChanged, [&] { ++notified; });
    ok(f.db.profilesDao().put(ProfilesCompanionExt::toCompanion(profile(1))));
    // The put's notice reaches this thread through its event queue, possibly
    // after the put's future has finished.
    ASSERT_TRUE(spinUntil([&] { return notified == 1; }));
    // With override set, empty lists could be taken as an order to clear everything. They count as
    // nothing to restore instead, so profile 1 stays and no commit notice goes out.
    ok(f.db.restore({}, {}, {}, {}, true));
    // A window, not a wait: no second notice may come within it.
    EXPECT_FALSE(spinUntil([&] { return notified > 1; }, 200ms)) << "an empty restore woke the watchers";
    EXPECT_EQ(ok(f.db.profilesDao().all()).size(), 1);
}

TEST(DatabaseRestore, CompatibleKeepsOtherProfilesAndTheirOrders) {
    Fixture f;
    ok(f.db.profilesDao().put(ProfilesCompanionExt::toCompanion(profile(1, 0, "P1"))));
    ok(f.db.profilesDao().put(ProfilesCompanionExt::toCompanion(profile(2, 1, "P2"))));
    // Without override, profile 2 is replaced, 3 is added and 1 is left alone. The orders are
    // taken as given, not renumbered: 0, 5 and 7 sort as profiles 1, 3, 2.
    ok(f.db.restore({profile(2, 7, "P2'"), profile(3, 5, "P3")}, {}, {}, {}, false));
    const auto all = ok(f.db.profilesDao().all());
    EXPECT_EQ(ids(all), (QList<qint64>{1, 3, 2}));
    EXPECT_EQ(all.at(2).label, u"P2'"_qs);
    EXPECT_EQ(all.at(2).order, 7);
}

TEST(DatabaseRestore, ReplacesScriptsRulesAndLinksAndOverrideRenumbersProfiles) {
    Fixture f;
    f.exec(R"(INSERT INTO "rules" VALUES (1, 'a'), (2, 'b');
              INSERT INTO "profile_rule_mapping" VALUES ('9_1_added', 9, 1, 'added', 'a0');
              INSERT INTO "scripts" VALUES (4, 's', 0))");
    ok(f.db.profilesDao().put(ProfilesCompanionExt::toCompanion(profile(1, 0))));

    const QList<Rule> rules{{2, u"B"_qs, std::nullopt}, {3, u"C"_qs, std::nullopt}};
    const QList<ProfileRuleLink> links{
        {5, 3, RuleScene::added, u"a1"_qs}, {std::nullopt, 2, RuleScene::added, {}}, {6, 99, RuleScene::disabled, {}}};
    const Script script{8, u"s8"_qs, QDateTime::fromSecsSinceEpoch(100)};
    // Override removes profile 1 and numbers the rest by position, so profile 3 goes first with
    // order 0 although it came with 9 and profile 2 with 4.
    ok(f.db.restore({profile(3, 9), profile(2, 4)}, {script}, rules, links, true));

    const auto all = ok(f.db.profilesDao().all());
    EXPECT_EQ(ids(all), (QList<qint64>{3, 2}));
    EXPECT_EQ(all.at(0).order, 0);
    EXPECT_EQ(ok(f.db.scriptsDao().all()), QList<Script>{script});
    EXPECT_EQ(ok(f.db.rulesDao().allRules()), (QList<Rule>{{2, u"B"_qs, {}}, {3, u"C"_qs, {}}}));
    EXPECT_EQ(ok(f.db.rulesDao().allLinks()), links) << "a link to a missing rule is restored too";

    // One profile and nothing else: every script, rule and link goes.
    ok(f.db.restore({profile(3)}, {}, {}, {}, false));
    EXPECT_TRUE(ok(f.db.scriptsDao().all()).isEmpty());
    EXPECT_TRUE(ok(f.db.rulesDao().allRules()).isEmpty());
    EXPECT_TRUE(ok(f.db.rulesDao().allLinks()).isEmpty());
}

TEST(DatabaseRestore, ABatchThatFailsLeavesEverythingAsItWas) {
    Fixture f;
    ok(f.db.profilesDao().put(ProfilesCompanionExt::toCompanion(profile(1, 0))));
    // The database refuses one of the restored rules.
    f.exec(
        R"(CREATE TRIGGER no_rule_3 BEFORE INSERT ON "rules" WHEN NEW."id" = 3 BEGIN SELECT RAISE(ABORT, 'refused'); END)");
    // Override would delete profile 1 and write profile 2, but the refused rule must undo both.
    // Finding only profile 1 afterwards shows that the restore is one transaction.
    auto r = get(f.db.restore({profile(2)}, {}, {{3, u"C"_qs, {}}}, {}, true));
    EXPECT_TRUE(r.isError());
    EXPECT_EQ(ids(ok(f.db.profilesDao().all())), QList<qint64>{1});
}

namespace {
// Profile 7 adds rule 2 (key a5) and rule 3 (no key) and disables the global
// rule 1; rule 4 is global with a key and not disabled.
void seedRules(Fixture &f) {
    // Link ids join profile, rule and scene, and leave out the profile for global links. Seeded
    // ids must follow this form: a put finds an existing link by its id and would otherwise add a
    // second row.
    f.exec(R"(INSERT INTO "rules" VALUES (1, 'r1'), (2, 'r2'), (3, 'r3'), (4, 'r4');
              INSERT INTO "profile_rule_mapping" VALUES
                ('1_added', NULL, 1, 'added', 'a1'),
                ('4_added', NULL, 4, 'added', 'a0'),
                ('7_2_added', 7, 2, 'added', 'a5'),
                ('7_3_added', 7, 3, 'added', NULL),
                ('7_1_disabled', 7, 1, 'disabled', NULL))");
}
}  // namespace

TEST(RulesDao, AllAddedRulesPutsGlobalsFirstAndLeavesOutDisabledOnes) {
    Fixture f;
    seedRules(f);
    const auto for7 = ok(f.db.rulesDao().allAddedRules(7));
    // Global rule 4 comes first although its key a0 is lower than a5, so keys order rules only
    // within each group. Rule 1 is missing because profile 7 disables it.
    EXPECT_EQ(ruleIds(for7), (QList<qint64>{4, 2, 3}));
    EXPECT_EQ(for7.at(1).order, u"a5"_qs) << "a rule carries the key of the link it came through";
    EXPECT_EQ(for7.at(2).order, std::nullopt);
    // Profile 8 has no links of its own, so it gets both global rules, the higher key first: a1,
    // then a0.
    EXPECT_EQ(ruleIds(ok(f.db.rulesDao().allAddedRules(8))), (QList<qint64>{1, 4}));
}

TEST(RulesDao, ListsOfOneKindSortByKeyThenLinkIdDescending) {
    Fixture f;
    seedRules(f);
    f.exec(R"(INSERT INTO "rules" VALUES (5, 'r5'), (6, 'r6');
              INSERT INTO "profile_rule_mapping" VALUES ('7_5_added', 7, 5, 'added', NULL), ('7_6_added', 7, 6, 'added', NULL))");
    // Rule 2 leads as the only one with a key. The other three tie and fall back to the link id in
    // descending order: 7_6, 7_5, 7_3.
    EXPECT_EQ(ruleIds(ok(f.db.rulesDao().allProfileAddedRules(7))), (QList<qint64>{2, 6, 5, 3}));
    EXPECT_EQ(ruleIds(ok(f.db.rulesDao().allProfileDisabledRules(7))), QList<qint64>{1});
    EXPECT_EQ(ruleIds(ok(f.db.rulesDao().get())), (QList<qint64>{1, 4}));
}

TEST(RulesDao, DeletedRulesLeaveTheirLinksButNeverShow) {
    Fixture f;
    seedRules(f);
    // The result counts rows actually removed, so the unknown id 42 adds nothing.
    EXPECT_EQ(ok(f.db.rulesDao().delAll({2, 42})), 1);
    EXPECT_EQ(f.scalar(R"(SELECT COUNT(*) FROM "profile_rule_mapping" WHERE "id" = '7_2_added')"), "1");
    EXPECT_EQ(ruleIds(ok(f.db.rulesDao().allProfileAddedRules(7))), QList<qint64>{3});
    // Deleting a profile row leaves its links too.
    ok(f.db.profilesDao().put(ProfilesCompanionExt::toCompanion(profile(7))));
    EXPECT_EQ(ok(f.db.profilesDao().remove(7)), 1);
    // Two added links and one disabled link remain, including the one whose rule was deleted
    // above.
    EXPECT_EQ(f.scalar(R"(SELECT COUNT(*) FROM "profile_rule_mapping" WHERE "profile_id" = 7)"), "3");
}

TEST(RulesDao, PutKeepsTheKeyOfAnExistingLinkAndKeysANewOne) {
    Fixture f;
    seedRules(f);
    // Some other insert first, so a row id signal would have misled.
    ok(f.db.profilesDao().put(ProfilesCompanionExt::toCompanion(profile(99))));
    // The rule is passed without a key, but its link already exists and keeps a5. Only the text
    // changes, so an edit does not move the rule.
    ok(f.db.rulesDao().put(Rule{2, u"r2 edited"_qs, std::nullopt}, 7));
    auto added = ok(f.db.rulesDao().allProfileAddedRules(7));
    EXPECT_EQ(added.at(0), (Rule{2, u"r2 edited"_qs, u"a5"_qs}));

    // No link exists for rule 10, so the key passed in is stored, and a6 places it above a5.
    ok(f.db.rulesDao().put(Rule{10, u"new"_qs, u"a6"_qs}, 7));
    added = ok(f.db.rulesDao().allProfileAddedRules(7));
    EXPECT_EQ(ruleIds(added), (QList<qint64>{10, 2, 3}));
    EXPECT_EQ(f.scalar(R"(SELECT "scene" || "profile_id" FROM "profile_rule_mapping" WHERE "id" = '7_10_added')"),
              "added7");
}

TEST(RulesDao, OrderAndDisabledLinksTouchOnlyTheirOwnRow) {
    Fixture f;
    seedRules(f);
    // Key a9 lifts rule 3 above rule 2 with a5. The result is the number of links changed, which
    // is why rule 4, linked only globally, gives 0 below.
    EXPECT_EQ(ok(f.db.rulesDao().orderProfileAddedRule(7, u"a9"_qs, 3)), 1);
    EXPECT_EQ(ok(f.db.rulesDao().orderProfileAddedRule(7, u"a9"_qs, 4)), 0) << "no added link of 7 for rule 4";
    EXPECT_EQ(ruleIds(ok(f.db.rulesDao().allProfileAddedRules(7))), (QList<qint64>{3, 2}));

    ok(f.db.rulesDao().putDisabledLink(8, 4));
    // Both calls produce the same link id, so the second must leave one row and not fail on the
    // duplicate.
    ok(f.db.rulesDao().putDisabledLink(8, 4));
    EXPECT_EQ(f.scalar(R"(SELECT COUNT(*) FROM "profile_rule_mapping" WHERE "id" = '8_4_disabled')"), "1");
    EXPECT_EQ(ruleIds(ok(f.db.rulesDao().allAddedRules(8))), QList<qint64>{1});
    EXPECT_EQ(ruleIds(ok(f.db.rulesDao().allAddedRules(7))), (QList<qint64>{4, 3, 2})) << "disabled for 8 only";
    EXPECT_TRUE(ok(f.db.rulesDao().delDisabledLink(8, 4)));
    // The result tells whether a link was removed; the second call finds none and still succeeds.
    EXPECT_FALSE(ok(f.db.rulesDao().delDisabledLink(8, 4)));
}

TEST(WatchedQuery, EmitsOnListenAndOncePerCommitThatTouchesItsTables) {
    Fixture f;
    QList<qsizetype> sizes;
    WatchedQuery<QList<Profile>> watch(
        f.db, DbTable::profiles, [](SQLite::Database &c) { return ProfilesDao::all(c); },
        [&](const Result<QList<Profile>> &r) { sizes.push_back(r.data ? r.data->size() : -1); });
    ASSERT_TRUE(spinUntil([&] { return sizes.size() == 1; }));
    // Two profiles in one batch make one commit, so the size must go from 0 to 2 in a single
    // emission.
    ok(f.db.profilesDao().putAll(
        {ProfilesCompanionExt::toCompanion(profile(1)), ProfilesCompanionExt::toCompanion(profile(2))}));
    ASSERT_TRUE(spinUntil([&] { return sizes.size() == 2; }));
    ok(f.db.rulesDao().putDisabledLink(1, 1));  // another table: no re-run
    ok(f.db.profilesDao().remove(1));
    ASSERT_TRUE(spinUntil([&] { return sizes.size() == 3; }));
    // Gives a surplus emission the chance to arrive before the comparison. A re-run caused by the
    // link write would show as a second 2, as in 0,2,2,1.
    QCoreApplication::processEvents();
    EXPECT_EQ(sizes, (QList<qsizetype>{0, 2, 1}));
}
