// A backup taken from the live database while another connection is writing,
// read back by a restore and written into a fresh database: what comes back is
// exactly what was committed when the backup started.

#include "common/app_path.h"
#include "common/task/store/backup_task.h"
#include "common/task/store/restore_task.h"
#include "database/database.h"
#include "database/profiles_dao.h"
#include "database/rules_dao.h"
#include "database/scripts_dao.h"
#include "support/task_await.h"
#include "file_fixture.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Blocks the calling thread until the future is done, so it suits only work that does not need
// this thread's event loop. The result is returned as a copy.
template <class T>
T get(QFuture<T> future) {
    future.waitForFinished();
    return future.result();
}

struct Snapshot {
    QList<Profile> profiles;
    QList<Script> scripts;
    QList<Rule> rules;
    QList<ProfileRuleLink> links;
};

// The four queries run one after another, each finished before the next starts, and not as one
// transaction. The lists fit together only if nobody commits in between.
Snapshot read(Database &db) {
    return {*get(db.profilesDao().all()), *get(db.scriptsDao().all()), *get(db.rulesDao().allRules()),
            *get(db.rulesDao().allLinks())};
}

// Whole seconds: the database keeps no fraction.
QDateTime at(qint64 secs) { return QDateTime::fromSecsSinceEpoch(secs); }

TEST(BackupRoundTrip, ARestoreGivesBackExactlyTheDataCommittedWhenTheBackupRan) {
    pelko::testing::TempHome home;
    const AppPath &paths = AppPath::instance();
    Database live(paths.databasePath());

    // The ids are fixed by hand because other rows refer to them: the second profile names script
    // 21, and the links join profiles 11 and 12 to rules 31 and 32.
    Profile first = Profile::normal(u"First"_s, u"https://sub.example/a"_s);
    first.id = 11;
    first.lastUpdateDate = at(1'700'000'000);
    first.selectedMap = OrderedStringMap{{u"Proxy"_s, u"node-2"_s}};
    Profile second = Profile::normal(u"Second"_s);
    second.id = 12;
    second.overwriteType = OverwriteType::script;
    second.scriptId = 21;
    const Script script{21, u"rewrite"_s, at(1'700'000'100)};
    const QList<Rule> rules{{31, u"DOMAIN,a.com,DIRECT"_s, std::nullopt}, {32, u"MATCH,PROXY"_s, std::nullopt}};
    // Each optional column is empty in at least one link, so an empty value must come back empty,
    // not as 0 or an empty string.
    const QList<ProfileRuleLink> links{{std::nullopt, 31, std::nullopt, std::nullopt},
                                       {11, 32, RuleScene::added, u"a0"_s},
                                       {12, 31, RuleScene::disabled, std::nullopt}};
    ASSERT_TRUE(get(live.restore({first, second}, {script}, rules, links, true)).isSuccess());
    writeFile(paths.getProfilePath(u"11"_s), "proxies: [first]\n");
    writeFile(paths.getProfilePath(u"12"_s), "proxies: [second]\n");
    writeFile(paths.getScriptPath(u"21"_s), "function main(c) { return c }");
    // Read from the database and not taken from the objects above, and before the writer starts,
    // so later comparisons set stored data against stored data.
    const Snapshot committed = read(live);
    // Without rows, an empty restore would compare equal and prove nothing.
    ASSERT_EQ(committed.profiles.size(), 2);

    // Another connection is half-way through a write when the backup runs.
    SQLite::Database writer(paths.databasePath().toStdString(), SQLite::OPEN_READWRITE);
    writer.setBusyTimeout(5000);
    // IMMEDIATE takes the write lock at once, while other connections can still read. Rule 99 and
    // the label 'torn' stay uncommitted and must not show up in the backup.
    writer.exec("BEGIN IMMEDIATE");
    writer.exec(R"(INSERT INTO "rules" VALUES (99, 'uncommitted'))");
    writer.exec(R"(UPDATE "profiles" SET "label" = 'torn' WHERE "id" = 11)");

    // The copier holds live by reference, so the database must outlive the task; awaitTask below
    // sees it finished.
    auto backup = backupTask(Json{{"overrideDns", true}, {"version", 1}}, {u"11.yaml"_s, u"12.yaml"_s, u"21.js"_s},
                             [&live](QString target) { return live.backupTo(target); });
    const Result<QString> archive = awaitTask(backup);
    // Committing only now keeps the transaction open for the whole backup. From here on live holds
    // the writer's changes, which is why the checks use committed instead of reading live again.
    writer.exec("COMMIT");
    ASSERT_TRUE(archive.isSuccess()) << archive.message.toStdString();

    // Read it back into another home, as on another computer.
    pelko::testing::TempDir other;
    const QString otherHome = QString::fromStdString((other.path() / "home").string());
    const auto staged = _restoreTask(*archive, otherHome + u"/restore"_s, otherHome);
    // Deleted before place(), so placing the files can rely only on what was staged.
    QFile::remove(*archive);
    ASSERT_TRUE(staged.isSuccess()) << staged.message.toStdString();
    ASSERT_TRUE(staged->files->place().isSuccess());
    // Points into staged, which must stay alive as long as it is used.
    const MigrationData *restored = &staged->data;
    EXPECT_EQ((*restored->configMap)["overrideDns"], true);
    EXPECT_EQ(restored->profiles, committed.profiles);
    EXPECT_EQ(restored->scripts, committed.scripts);
    EXPECT_EQ(restored->rules, committed.rules);
    EXPECT_EQ(restored->links, committed.links);
    EXPECT_EQ(readFile(otherHome + u"/profiles/11.yaml"_s), "proxies: [first]\n");
    EXPECT_EQ(readFile(otherHome + u"/scripts/21.js"_s), "function main(c) { return c }");

    // Applied to a fresh database, the data reads back the same.
    Database fresh(otherHome + u"/database.sqlite"_s);
    ASSERT_TRUE(
        get(fresh.restore(restored->profiles, restored->scripts, restored->rules, restored->links, true)).isSuccess());
    // The lists matched before they were written; this second read shows that storing them loses
    // nothing either.
    const Snapshot after = read(fresh);
    EXPECT_EQ(after.profiles, committed.profiles);
    EXPECT_EQ(after.scripts, committed.scripts);
    EXPECT_EQ(after.rules, committed.rules);
    EXPECT_EQ(after.links, committed.links);
    fresh.close();
    live.close();
}

}  // namespace
