/*
 * Exercises the in-memory cells for profiles, scripts and rules on top of a real database file. An
 * operation changes the cell's value at once, its write runs asynchronously, and the commit notice
 * makes a watched query bring the table's answer back into the cell. So the tests check the value
 * straight after the call, then wait with settle() or spinUntil and check both the cell and the
 * rows. Seeding through raw SQL comes before the cells are built, and a wait for the first answer
 * comes before operations that depend on loaded rows.
 */
#include "database/profiles_dao.h"
#include "database/rules_dao.h"
#include "providers/database/profile_cells.h"
#include "providers/database/rule_cells.h"

#include "db_test_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <QPropertyNotifier>

#include <algorithm>
#include <utility>

using namespace dbtest;
using pelko::testing::TempDir;
using pelko::testing::TempHome;

namespace {

// An order left out stays empty, which is not the same as 0: such a profile has no stored position
// and sorts behind the numbered ones.
Profile profile(qint64 id, const char *label, std::optional<qint64> order = std::nullopt) {
    Profile p;
    p.id = id;
    p.label = QString::fromLatin1(label);
    p.autoUpdateDuration = std::chrono::hours(1);
    p.order = order;
    return p;
}

QList<qint64> profileIds(const QList<Profile> &list) {
    QList<qint64> out;
    for (const auto &p : list) out.push_back(p.id);
    return out;
}

QList<qint64> cellRuleIds(const QList<Rule> &list) {
    QList<qint64> out;
    for (const auto &r : list) out.push_back(r.id);
    return out;
}

// A state with no value yet reads as an empty list, which lets spinUntil poll the size while the
// cell loads. An empty result therefore does not prove that loading has ended; tests that need
// this look at isLoading.
QList<Rule> rulesOf(const AsyncValue<QList<Rule>> &v) { return v.value.value_or(QList<Rule>{}); }

// Member order matters: the home and the folder must exist before the database opens, and they are
// destroyed after it closes.
struct CellsFixture {
    TempHome home;  // the write log goes to the home folder
    TempDir dir;
    Database db{pathIn(dir, "database.sqlite")};
    // Counts commit notices. A test takes the number before an operation and compares it after
    // settle() to tell no write, one batch and several writes apart.
    int commits = 0;
    CellsFixture() {
        QObject::connect(&db, &Database::tablesChanged, [this] { ++commits; });
    }

    // Waits until every write issued so far has landed and its watchers ran.
    void settle() {
        // One round is not enough: a commit notice delivered here makes watchers query again, and
        // their answer comes back only in a later round.
        for (int round = 0; round < 3; ++round) {
            get(db.read<int>([](SQLite::Database &) { return 0; }));
            // The second pass picks up events that handlers posted during the first.
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
        }
    }
    // Announces rules and links as changed, so only watchers of those tables re-run. It returns
    // void because fatal assertions require it, and a failed assertion ends this helper, not the
    // calling test.
    void exec(const std::string &sql) {
        auto r = get(db.write<bool>(DbTable::rules | DbTable::links, [sql](SQLite::Database &c) {
            c.exec(sql);
            return true;
        }));
        ASSERT_TRUE(r.isSuccess()) << r.message.toStdString();
    }
    // Reads the table directly instead of through a cell, so what was written can be compared with
    // what is shown. The query has to succeed, since its data is dereferenced.
    QList<Rule> stored(qint64 profileId) { return *get(db.rulesDao().allProfileAddedRules(profileId)).data; }
};

}  // namespace

// Guards the rule that a cell must not show a query answer older than its own latest write.
// Otherwise the label would flicker from B back to A until the next answer came.
TEST(ProfilesCell, AnAnswerComputedBeforeAWriteDoesNotUndoIt) {
    CellsFixture f;
    Profiles cell(f.db);
    // The first, empty answer has to arrive before the notifier is attached, or it could mix into
    // the recorded labels.
    f.settle();
    QStringList shown;  // the label of profile 1 each time the cell changes
    // The notifier must stay in scope: destroying it ends the subscription and nothing more would
    // be recorded.
    const QPropertyNotifier notifier = cell.cell().bindable().addNotifier([&] {
        const auto p = ProfilesExt::getProfile(cell.value(), 1);
        shown.push_back(p ? p->label : QStringLiteral("-"));
    });
    // The first write's commit starts the query (its watcher was connected
    // first); the second write is issued right behind it, so that query's
    // answer still holds the first label.
    bool second = false;
    QObject::connect(&f.db, &Database::tablesChanged, [&] {
        // The exchange returns the old flag while setting it, so only the first commit issues the
        // second put. Without it the commit of B would trigger another put, and so on without end.
        if (std::exchange(second, true)) return;
        cell.put(profile(1, "B"));
    });
    cell.put(profile(1, "A"));
    ASSERT_TRUE(spinUntil([&] { return second; }));
    f.settle();
    f.settle();
    ASSERT_TRUE(shown.contains(QStringLiteral("B")));
    const qsizetype firstB = shown.indexOf(QStringLiteral("B"));
    // An A before the first B is legitimate, so the count starts there. A,B passes; A,B,A,B gives
    // one A after the first B and fails.
    EXPECT_EQ(shown.mid(firstB).count(QStringLiteral("A")), 0) << shown.join(u',').toStdString();
    EXPECT_EQ(ProfilesExt::getProfile(cell.value(), 1)->label, QStringLiteral("B"));
}

TEST(ProfilesCell, OperationsShowAtOnceAndTheTableFollows) {
    CellsFixture f;
    Profiles cell(f.db);
    cell.setAndReorder({profile(1, "A", 5), profile(2, "B")});
    EXPECT_EQ(profileIds(cell.value()), (QList<qint64>{1, 2}));
    // The orders passed in, 5 and none, give way to list positions 0 and 1, so profile 2 ends up
    // with order 1.
    ASSERT_TRUE(spinUntil([&] { return cell.value().size() == 2 && cell.value().at(1).order == 1; }));

    // Already in index order: nothing written.
    f.settle();
    const int before = f.commits;
    cell.reorder(cell.value());
    f.settle();
    EXPECT_EQ(f.commits, before);

    // A new profile without an order is appended and stays last.
    cell.put(profile(3, "A"));
    // Profile 3 has no order while the others hold 0 and 1, so it sorts last both in the cell and
    // in the table's answer. Its label A is already taken by profile 1, hence A(1).
    EXPECT_EQ(profileIds(cell.value()), (QList<qint64>{1, 2, 3}));
    EXPECT_EQ(cell.value().at(2).label, u"A(1)"_qs) << "label made unique in the state";
    f.settle();
    EXPECT_EQ(profileIds(cell.value()), (QList<qint64>{1, 2, 3}));
    EXPECT_EQ(get(f.db.profilesDao().all()).data->at(2).label, u"A(1)"_qs) << "and in the row";

    // No profile has id 42, so this call must neither add an entry nor fail.
    cell.updateProfile(42, [](const Profile &p) { return p; });
    cell.updateProfile(2, [](Profile p) {
        p.label = u"A"_qs;  // no label check on an update
        return p;
    });
    EXPECT_EQ(cell.value().at(1).label, u"A"_qs);
    cell.del(1);
    EXPECT_EQ(profileIds(cell.value()), (QList<qint64>{2, 3}));
    f.settle();
    EXPECT_EQ(profileIds(*get(f.db.profilesDao().all()).data), (QList<qint64>{2, 3}));
    EXPECT_EQ(cell.value().at(0).label, u"A"_qs);
}

TEST(ProfilesCell, ReorderWritesTheNewPositionsInOneBatch) {
    CellsFixture f;
    Profiles cell(f.db);
    cell.setAndReorder({profile(1, "first"), profile(2, "second"), profile(3, "third")});
    ASSERT_TRUE(spinUntil([&] { return cell.value().size() == 3 && cell.value().at(2).order == 2; }));
    f.settle();
    const int before = f.commits;
    const QList<Profile> current = cell.value();
    // Rotating the list changes all three orders: profile 3 goes from 2 to 0, profile 1 from 0 to
    // 1 and profile 2 from 1 to 2. A single further commit shows that they were written together.
    cell.reorder({current.at(2), current.at(0), current.at(1)});
    EXPECT_EQ(profileIds(cell.value()), (QList<qint64>{3, 1, 2}));
    f.settle();
    EXPECT_EQ(f.commits, before + 1);
    const auto stored = *get(f.db.profilesDao().all()).data;
    EXPECT_EQ(profileIds(stored), (QList<qint64>{3, 1, 2}));
    for (qsizetype i = 0; i < 3; ++i) EXPECT_EQ(stored.at(i).order, i);
}

TEST(ProfilesCell, AnEmissionEqualToTheListWakesNobody) {
    CellsFixture f;
    Profiles cell(f.db);
    f.settle();  // the first (empty) list has arrived
    QObject context;
    int changes = 0;
    cell.cell().listen(&context, [&](const QList<Profile> &, const QList<Profile> &) { ++changes; });
    // The order given is 0, the position the profile gets anyway, so the row reads back identical.
    // The operation itself accounts for the one change, and the equal answer must not add a
    // second.
    cell.setAndReorder({profile(1, "A", 0)});
    f.settle();
    QCoreApplication::processEvents();
    EXPECT_EQ(changes, 1) << "the database's answer equals what the cell already shows";
}

TEST(ScriptsCell, FollowsTheScriptsTable) {
    CellsFixture f;
    Scripts cell(f.db);
    // The table is empty, so the end of loading is the only sign that distinguishes an empty list
    // from an answer still on its way.
    ASSERT_TRUE(spinUntil([&] { return !cell.state().isLoading; }));
    EXPECT_EQ(cell.state().value, QList<Script>{});
    const Script s{4, u"s"_qs, QDateTime::fromSecsSinceEpoch(10)};
    get(f.db.restore({}, {s}, {}, {}));
    ASSERT_TRUE(spinUntil([&] { return cell.state().value == QList<Script>{s}; }));
}

// Added rules sort by key from high to low, with keyless ones last. A new rule therefore needs a
// key above the highest one to stay on top once the table answers.
TEST(AddedRulesCell, NewRulesGoOnTopAndStayThere) {
    CellsFixture f;
    // Rule 2 was moved (keyed); rule 3 never was.
    f.exec(R"(INSERT INTO "rules" VALUES (2, 'r2'), (3, 'r3');
              INSERT INTO "profile_rule_mapping" VALUES ('7_2_added', 7, 2, 'added', 'a3'), ('7_3_added', 7, 3, 'added', NULL))");
    RuleCells cells(f.db);
    auto added = cells.profileAddedRules(7);
    ASSERT_TRUE(spinUntil([&] { return rulesOf(added->state()).size() == 2; }));
    // The rule arrives without a key and the cell supplies one: the highest is a3, so it gets a4.
    // Stored without a key it would drop below rule 2.
    added->put(Rule{10, u"DOMAIN,a.test,DIRECT"_qs, std::nullopt});
    EXPECT_EQ(cellRuleIds(rulesOf(added->state())), (QList<qint64>{10, 2, 3}));
    f.settle();
    EXPECT_EQ(cellRuleIds(rulesOf(added->state())), (QList<qint64>{10, 2, 3}));
    EXPECT_EQ(cellRuleIds(f.stored(7)), (QList<qint64>{10, 2, 3}));
    EXPECT_EQ(f.stored(7).at(0).order, u"a4"_qs);

    // Into an empty list: the first key.
    auto other = cells.profileAddedRules(8);
    ASSERT_TRUE(spinUntil([&] { return !other->state().isLoading; }));
    other->put(Rule{11, u"MATCH,DIRECT"_qs, std::nullopt});
    f.settle();
    EXPECT_EQ(f.stored(8).at(0).order, u"a0"_qs);
}

TEST(AddedRulesCell, EditingAMovedRuleKeepsItsPlace) {
    CellsFixture f;
    f.exec(R"(INSERT INTO "rules" VALUES (1, 'r1'), (2, 'r2'), (3, 'r3');
              INSERT INTO "profile_rule_mapping" VALUES ('7_1_added', 7, 1, 'added', 'a2'),
                ('7_2_added', 7, 2, 'added', 'a1'), ('7_3_added', 7, 3, 'added', 'a0'))");
    RuleCells cells(f.db);
    auto added = cells.profileAddedRules(7);
    ASSERT_TRUE(spinUntil([&] { return rulesOf(added->state()).size() == 3; }));
    // Someone inserted rows on this connection before: the edit must not
    // depend on what SQLite reports as the last row id.
    get(f.db.profilesDao().put(ProfilesCompanionExt::toCompanion(profile(99, "x"))));
    Rule edited = rulesOf(added->state()).at(2);
    edited.value = u"r3 edited"_qs;
    added->put(edited);
    EXPECT_EQ(rulesOf(added->state()).at(2).value, u"r3 edited"_qs);
    f.settle();
    EXPECT_EQ(cellRuleIds(f.stored(7)), (QList<qint64>{1, 2, 3}));
    // Rule 3 keeps a0. If the edit were treated as an insertion, a fresh key above a2 would lift
    // the rule to the top.
    EXPECT_EQ(f.stored(7).at(2), (Rule{3, u"r3 edited"_qs, u"a0"_qs}));
}

TEST(AddedRulesCell, MovingARuleChangesOnlyItsKey) {
    CellsFixture f;
    f.exec(R"(INSERT INTO "rules" VALUES (1, 'r1'), (2, 'r2'), (3, 'r3');
              INSERT INTO "profile_rule_mapping" VALUES ('7_1_added', 7, 1, 'added', 'a2'),
                ('7_2_added', 7, 2, 'added', 'a1'), ('7_3_added', 7, 3, 'added', 'a0'))");
    RuleCells cells(f.db);
    auto added = cells.profileAddedRules(7);
    ASSERT_TRUE(spinUntil([&] { return rulesOf(added->state()).size() == 3; }));

    // The target is a gap counted before the rule is taken out: gap 2 lies between rules 2 and 3,
    // so rule 1 lands at index 1. Its new key must fall between a0 and a1, and a0V does in text
    // order.
    added->order(0, 2);  // the top rule down by one
    EXPECT_EQ(cellRuleIds(rulesOf(added->state())), (QList<qint64>{2, 1, 3}));
    f.settle();
    auto stored = f.stored(7);
    EXPECT_EQ(cellRuleIds(stored), (QList<qint64>{2, 1, 3}));
    EXPECT_EQ(stored.at(1).order, u"a0V"_qs);
    EXPECT_EQ(stored.at(0).order, u"a1"_qs);
    EXPECT_EQ(stored.at(2).order, u"a0"_qs);

    // Moving up, the gap number equals the final index. Key a2 is free again because rule 1 gave
    // it up for a0V in the first move.
    added->order(2, 0);  // the bottom rule to the top, above a1
    f.settle();
    stored = f.stored(7);
    EXPECT_EQ(cellRuleIds(stored), (QList<qint64>{3, 2, 1}));
    EXPECT_EQ(stored.at(0).order, u"a2"_qs);
}

TEST(AddedRulesCell, MovingNextToRulesWithoutKeysStoresWhatIsShown) {
    CellsFixture f;
    // Restored rules without keys show newest link first.
    f.exec(R"(INSERT INTO "rules" VALUES (1, 'r1'), (2, 'r2'), (3, 'r3'), (4, 'r4');
              INSERT INTO "profile_rule_mapping" VALUES ('7_1_added', 7, 1, 'added', NULL),
                ('7_2_added', 7, 2, 'added', NULL), ('7_3_added', 7, 3, 'added', NULL), ('7_4_added', 7, 4, 'added', NULL))");
    RuleCells cells(f.db);
    auto added = cells.profileAddedRules(7);
    ASSERT_TRUE(spinUntil([&] { return rulesOf(added->state()).size() == 4; }));
    ASSERT_EQ(cellRuleIds(rulesOf(added->state())), (QList<qint64>{4, 3, 2, 1}));

    // Keyless rules sort behind every keyed one, so a key on rule 1 alone would store 1,4,3,2. To
    // keep 4,1,3,2 rule 4 needs a key above that of rule 1.
    added->order(3, 1);  // rule 1 from the bottom to second place
    const QList<qint64> shown{4, 1, 3, 2};
    EXPECT_EQ(cellRuleIds(rulesOf(added->state())), shown);
    f.settle();
    EXPECT_EQ(cellRuleIds(f.stored(7)), shown);
    EXPECT_EQ(cellRuleIds(rulesOf(added->state())), shown);
}

TEST(AddedRulesCell, MalformedKeysMoveTheScreenButWriteNothing) {
    CellsFixture f;
    f.exec(R"(INSERT INTO "rules" VALUES (1, 'r1'), (2, 'r2');
              INSERT INTO "profile_rule_mapping" VALUES ('7_1_added', 7, 1, 'added', 'a1'), ('7_2_added', 7, 2, 'added', '!!'))");
    RuleCells cells(f.db);
    auto added = cells.profileAddedRules(7);
    ASSERT_TRUE(spinUntil([&] { return rulesOf(added->state()).size() == 2; }));
    f.settle();
    // Read after settling, so the notice from the seeding commit is not mistaken for a write by
    // the move.
    const int before = f.commits;
    // No key can be computed next to '!!', so the move stays in the cell. Without a commit no
    // watcher runs, and the rows keep their old order.
    added->order(0, 2);  // below a rule whose key does not read
    EXPECT_EQ(cellRuleIds(rulesOf(added->state())), (QList<qint64>{2, 1}));
    f.settle();
    EXPECT_EQ(f.commits, before);
}

TEST(AddedRulesCell, DeletingUnknownIdsChangesNothing) {
    CellsFixture f;
    f.exec(
        R"(INSERT INTO "rules" VALUES (1, 'r1'); INSERT INTO "profile_rule_mapping" VALUES ('7_1_added', 7, 1, 'added', NULL))");
    RuleCells cells(f.db);
    auto added = cells.profileAddedRules(7);
    ASSERT_TRUE(spinUntil([&] { return rulesOf(added->state()).size() == 1; }));
    added->delAll({42});
    f.settle();
    EXPECT_EQ(cellRuleIds(f.stored(7)), QList<qint64>{1});
    added->delAll({1});
    EXPECT_TRUE(rulesOf(added->state()).isEmpty());
    f.settle();
    EXPECT_TRUE(f.stored(7).isEmpty());
}

TEST(DisabledRulesCell, SwitchingAGlobalRuleOffIsPerProfile) {
    CellsFixture f;
    f.exec(R"(INSERT INTO "rules" VALUES (1, 'g1'), (2, 'g2');
              INSERT INTO "profile_rule_mapping" VALUES ('1_added', NULL, 1, 'added', NULL), ('2_added', NULL, 2, 'added', NULL))");
    RuleCells cells(f.db);
    auto disabled = cells.profileDisabledRuleIds(1);
    auto inForce1 = cells.addedRuleStream(1);
    auto inForce2 = cells.addedRuleStream(2);
    auto global = cells.globalRules();
    ASSERT_TRUE(spinUntil([&] {
        return !disabled->state().isLoading && rulesOf(inForce2->state()).size() == 2 &&
               rulesOf(global->state()).size() == 2;
    }));
    EXPECT_EQ(cellRuleIds(rulesOf(global->state())), (QList<qint64>{2, 1}));

    disabled->put(1);
    // Switching off twice must be harmless: the id appears once in the list.
    disabled->put(1);
    EXPECT_EQ(disabled->state().value, QList<qint64>{1});
    f.settle();
    // The disabled link goes into the table that the rule stream reads, so its commit makes that
    // query run again. This takes time, unlike the change in the disabled cell itself.
    ASSERT_TRUE(spinUntil([&] { return rulesOf(inForce1->state()).size() == 1; }));
    EXPECT_EQ(cellRuleIds(rulesOf(inForce1->state())), QList<qint64>{2});
    auto both = cellRuleIds(rulesOf(inForce2->state()));
    std::sort(both.begin(), both.end());  // two keyless global links: no tie-break
    EXPECT_EQ(both, (QList<qint64>{1, 2}));
    EXPECT_EQ(cellRuleIds(*get(f.db.rulesDao().allProfileDisabledRules(1)).data), QList<qint64>{1});

    disabled->del(1);
    EXPECT_TRUE(disabled->state().value->isEmpty());
    ASSERT_TRUE(spinUntil([&] { return rulesOf(inForce1->state()).size() == 2; }));
}

TEST(RuleCells, OneCellPerProfileWhileHeld) {
    CellsFixture f;
    RuleCells cells(f.db);
    auto a = cells.profileAddedRules(42);
    EXPECT_EQ(cells.profileAddedRules(42), a);
    EXPECT_NE(cells.profileAddedRules(43), a);
    EXPECT_EQ(a->toString(), u"profileAddedRulesProvider(42)"_qs);
    EXPECT_EQ(cells.profileDisabledRuleIds(42)->toString(), u"profileDisabledRuleIdsProvider(42)"_qs);
    // The cell may be shared only while a caller owns it. A strong reference kept inside RuleCells
    // would stop the weak pointer from expiring.
    std::weak_ptr<ProfileAddedRules> weak = a;
    a.reset();
    EXPECT_TRUE(weak.expired()) << "dropped when nothing holds it";
}
