/*
 * Drives Database against real SQLite files in a temporary folder and checks the result through a
 * second, plain connection, so that what is asserted is what reached the disk. Work goes in as
 * lambdas or a DbBatch, and comes back as a future that get() blocks on. Since get() runs no event
 * loop, tests that count tablesChanged signals pump events themselves before they check. The cases
 * follow a database's life: first open and schema, commits and rollbacks, closing, backup during a
 * foreign write, and deletion with its companion files.
 */
#include "database/database.h"

#include "db_test_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

using namespace dbtest;
using pelko::testing::TempDir;

namespace {

// One column as SQLite reports it. The defaulted comparison lets whole tables be compared as
// vectors, so column order counts as well as content.
struct ColumnInfo {
    std::string name, type;
    int notNull, pk;
    bool operator==(const ColumnInfo &) const = default;
};

std::vector<ColumnInfo> columns(SQLite::Database &db, const std::string &table) {
    std::vector<ColumnInfo> out;
    SQLite::Statement q(db, "PRAGMA table_info(\"" + table + "\")");
    while (q.executeStep())
        out.push_back(
            {q.getColumn(1).getString(), q.getColumn(2).getString(), q.getColumn(3).getInt(), q.getColumn(5).getInt()});
    return out;
}

// Takes the first column of the first row; a query that yields no row throws instead of returning
// an empty string.
std::string text(SQLite::Database &db, const std::string &query) { return db.execAndGet(query).getString(); }

// Only the pointer in value is captured, and the job may run after this function returns, so the
// text must outlive the future. String literals do. The result is true when exactly one row was
// inserted; a repeated id violates the primary key and ends as an error.
QFuture<Result<bool>> insertRule(Database &db, qint64 id, const char *value) {
    return db.write<bool>(DbTable::rules, [id, value](SQLite::Database &c) {
        SQLite::Statement q(c, R"(INSERT INTO "rules" ("id", "value") VALUES (?, ?))");
        // qint64 is long long, while int64_t is plain long on some platforms, where the bind
        // overloads would be ambiguous without the cast.
        q.bind(1, static_cast<int64_t>(id));
        q.bind(2, value);
        return q.exec() == 1;
    });
}

}  // namespace

TEST(DatabaseOpen, FirstStatementCreatesTheFileWithTheSchemaInWalMode) {
    TempDir dir;
    const QString path = pathIn(dir, "database.sqlite");
    Database db(path);
    EXPECT_FALSE(QFile::exists(path)) << "nothing opens before the first statement";

    // The first statement triggers the open, and it must already find the tables: a missing one
    // would make the count fail instead of returning 0.
    auto n = get(db.read<long long>([](SQLite::Database &c) { return count(c, "profiles"); }));
    ASSERT_TRUE(n.isSuccess()) << n.message.toStdString();
    EXPECT_EQ(*n, 0);

    // peer() opens without the create flag, so it also proves that the file now exists. WAL mode
    // and user_version are stored in the file and show up in any connection, while foreign_keys is
    // a setting of each connection.
    auto other = peer(path);
    EXPECT_EQ(text(other, "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(other.execAndGet("PRAGMA user_version").getInt(), 1);
    EXPECT_EQ(other.execAndGet("PRAGMA foreign_keys").getInt(), 0);

    using C = ColumnInfo;
    // Each entry reads name, type, not-null flag, primary key flag. A column added, moved or
    // retyped in the schema has to be changed here at the same position.
    EXPECT_EQ(columns(other, "profiles"), (std::vector<C>{{"id", "INTEGER", 1, 1},
                                                          {"label", "TEXT", 1, 0},
                                                          {"current_group_name", "TEXT", 0, 0},
                                                          {"url", "TEXT", 1, 0},
                                                          {"last_update_date", "INTEGER", 0, 0},
                                                          {"overwrite_type", "TEXT", 1, 0},
                                                          {"script_id", "INTEGER", 0, 0},
                                                          {"auto_update_duration_millis", "INTEGER", 1, 0},
                                                          {"subscription_info", "TEXT", 0, 0},
                                                          {"auto_update", "INTEGER", 1, 0},
                                                          {"selected_map", "TEXT", 1, 0},
                                                          {"unfold_set", "TEXT", 1, 0},
                                                          {"order", "INTEGER", 0, 0}}));
    EXPECT_EQ(
        columns(other, "scripts"),
        (std::vector<C>{{"id", "INTEGER", 1, 1}, {"label", "TEXT", 1, 0}, {"last_update_time", "INTEGER", 1, 0}}));
    EXPECT_EQ(columns(other, "rules"), (std::vector<C>{{"id", "INTEGER", 1, 1}, {"value", "TEXT", 1, 0}}));
    EXPECT_EQ(columns(other, "profile_rule_mapping"), (std::vector<C>{{"id", "TEXT", 1, 1},
                                                                      {"profile_id", "INTEGER", 0, 0},
                                                                      {"rule_id", "INTEGER", 1, 0},
                                                                      {"scene", "TEXT", 0, 0},
                                                                      {"order", "TEXT", 0, 0}}));
    EXPECT_EQ(text(other, "SELECT group_concat(name, ',') FROM pragma_index_info('idx_profile_scene_order')"),
              "profile_id,scene,order");
    // The schema's own text keeps the quoted keyword column and the check.
    EXPECT_NE(
        text(other, "SELECT sql FROM sqlite_master WHERE name = 'profiles'").find(R"(CHECK ("auto_update" IN (0, 1)))"),
        std::string::npos);
    // sqlite_master keeps the text of the CREATE statement, so this search depends on its spacing
    // and letter case too.
    EXPECT_NE(text(other, "SELECT sql FROM sqlite_master WHERE name = 'profile_rule_mapping'")
                  .find("REFERENCES profiles (id) ON DELETE CASCADE"),
              std::string::npos);
    EXPECT_EQ(Database::allSchemaEntities(), (QStringList{u"profiles"_qs, u"scripts"_qs, u"rules"_qs,
                                                          u"profile_rule_mapping"_qs, u"idx_profile_scene_order"_qs}));
}

// A file stamped with version 2 must be refused, not altered: statements fail, no table appears
// and the version stays 2.
TEST(DatabaseOpen, AnotherSchemaVersionFailsEveryStatementAndCreatesNothing) {
    TempDir dir;
    const QString path = pathIn(dir, "database.sqlite");
    {
        // The inner scope closes this connection before Database opens the file. Setting
        // user_version writes the file header but creates no table, which is why the later count
        // of sqlite_master can be 0.
        SQLite::Database seed(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        seed.exec("PRAGMA user_version = 2");
    }
    Database db(path);
    // Asking twice shows that the failed open is not forgotten after the first error: the second
    // statement reports the same reason.
    for (int i = 0; i < 2; ++i) {
        auto r = get(db.read<int>([](SQLite::Database &) { return 1; }));
        ASSERT_TRUE(r.isError());
        EXPECT_TRUE(r.message.contains(u"without a migration"_qs)) << r.message.toStdString();
    }
    auto w = get(insertRule(db, 1, "MATCH,DIRECT"));
    EXPECT_TRUE(w.isError());
    db.close();
    auto other = peer(path);
    EXPECT_EQ(other.execAndGet("SELECT COUNT(*) FROM sqlite_master").getInt(), 0);
    EXPECT_EQ(other.execAndGet("PRAGMA user_version").getInt(), 2);
}

// With schemaOnly the tables and user_version 1 are still created, but the switch to WAL is left
// out, so the file stays in SQLite's default "delete" mode.
TEST(DatabaseOpen, ARestoredCopyGetsTheSchemaButKeepsItsJournalMode) {
    TempDir dir;
    const QString path = pathIn(dir, "restore.sqlite");
    Database db(path, DatabaseSchema::Setup::schemaOnly);
    ASSERT_TRUE(get(db.read<int>([](SQLite::Database &) { return 1; })).isSuccess());
    db.close();
    auto other = peer(path);
    EXPECT_EQ(text(other, "PRAGMA journal_mode"), "delete");
    EXPECT_EQ(other.execAndGet("PRAGMA user_version").getInt(), 1);
}

TEST(DatabaseWrites, CommitsAreSeenByASecondConnectionAndNotifyOncePerCommit) {
    TempDir dir;
    const QString path = pathIn(dir, "database.sqlite");
    Database db(path);
    QList<DbTables> seen;
    QObject::connect(&db, &Database::tablesChanged, [&](DbTables t) { seen.push_back(t); });

    ASSERT_TRUE(get(insertRule(db, 1, "MATCH,DIRECT")).isSuccess());
    auto other = peer(path);
    EXPECT_EQ(count(other, "rules"), 1);

    DbBatch batch;
    // Three statements in one batch make one commit and so one signal, whose flags are the union
    // of the tables named in add(). Rows 2 and 3 join row 1, giving the count of 3 below.
    for (int id : {2, 3})
        batch.add(DbTable::rules, [id](SQLite::Database &c) {
            SQLite::Statement q(c, R"(INSERT INTO "rules" ("id", "value") VALUES (?, 'x'))");
            q.bind(1, id);
            q.exec();
        });
    batch.add(DbTable::links, [](SQLite::Database &c) {
        // The id follows ProfileRuleLinkExt::key for a link without a profile: rule 2 with scene
        // "added" gives "2_added". The columns left out are nullable.
        c.exec(R"(INSERT INTO "profile_rule_mapping" ("id", "rule_id") VALUES ('2_added', 2))");
    });
    ASSERT_TRUE(get(db.commit(std::move(batch))).isSuccess());
    // The future can be ready while a notification still waits for the event loop, so spin until
    // both have arrived before comparing.
    ASSERT_TRUE(spinUntil([&] { return seen.size() >= 2; }));
    EXPECT_EQ(seen, (QList<DbTables>{DbTable::rules, DbTables(DbTable::rules) | DbTable::links}));
    EXPECT_EQ(count(other, "rules"), 3);

    // An empty batch and a read wake nobody.
    ASSERT_TRUE(get(db.commit(DbBatch{})).isSuccess());
    ASSERT_TRUE(get(db.read<int>([](SQLite::Database &) { return 0; })).isSuccess());
    // Gives a wrongly sent notification the chance to arrive; without this the size could still be
    // 2 merely because nothing had been delivered.
    QCoreApplication::processEvents();
    EXPECT_EQ(seen.size(), 2);
}

TEST(DatabaseWrites, AFailingStatementRollsTheWholeBatchBackAndWakesNobody) {
    TempDir dir;
    const QString path = pathIn(dir, "database.sqlite");
    Database db(path);
    int notified = 0;
    QObject::connect(&db, &Database::tablesChanged, [&] { ++notified; });

    DbBatch batch;
    // This insert is valid on its own. The next one reuses id 1 and fails on the primary key, so a
    // count of 0 proves that the first was undone as well.
    batch.add(DbTable::rules, [](SQLite::Database &c) { c.exec(R"(INSERT INTO "rules" VALUES (1, 'a'))"); });
    batch.add(DbTable::rules, [](SQLite::Database &c) { c.exec(R"(INSERT INTO "rules" VALUES (1, 'duplicate'))"); });
    auto r = get(db.commit(std::move(batch)));
    EXPECT_TRUE(r.isError());
    QCoreApplication::processEvents();
    EXPECT_EQ(notified, 0);
    auto other = peer(path);
    EXPECT_EQ(count(other, "rules"), 0);

    // A failed write job rolls back its own statements too.
    auto w = get(db.write<int>(DbTable::rules, [](SQLite::Database &c) -> int {
        // The insert succeeds before the throw, so row 5 would remain if the job were not rolled
        // back. The exception's text becomes the message of the result.
        c.exec(R"(INSERT INTO "rules" VALUES (5, 'a'))");
        throw std::runtime_error("row does not read");
    }));
    EXPECT_EQ(w.message, u"row does not read"_qs);
    EXPECT_EQ(count(other, "rules"), 0);
}

// A closed Database does not reopen for a later statement. The future still finishes, with an
// error, so callers that wait on it do not hang.
TEST(DatabaseWrites, StatementsAfterCloseFail) {
    TempDir dir;
    Database db(pathIn(dir, "database.sqlite"));
    ASSERT_TRUE(get(insertRule(db, 1, "a")).isSuccess());
    db.close();
    auto r = get(insertRule(db, 2, "b"));
    EXPECT_TRUE(r.isError());
}

TEST(DatabaseBackup, CopyHoldsWalCommitsAndNoneOfAnOpenTransaction) {
    TempDir dir;
    const QString path = pathIn(dir, "database.sqlite");
    Database db(path);
    for (int id = 1; id <= 3; ++id) ASSERT_TRUE(get(insertRule(db, id, "committed")).isSuccess());

    // The commits are still in the write-ahead log: a plain copy of the main
    // file would lose them.
    const QString rawCopy = pathIn(dir, "raw.sqlite");
    ASSERT_TRUE(QFile::copy(path, rawCopy));
    {
        SQLite::Database raw(rawCopy.toStdString(), SQLite::OPEN_READONLY);
        // The raw copy may lack the table altogether, and counting would then throw, so
        // tableExists is asked first. Either a missing table or fewer than three rows satisfies
        // the check.
        EXPECT_FALSE(raw.tableExists("rules") && count(raw, "rules") == 3);
    }

    // Another connection holds a write transaction open during the copy.
    auto writer = peer(path);
    // IMMEDIATE takes the write lock at once. In WAL mode readers are not blocked by it and see
    // the last committed state, which is what the backup has to copy.
    writer.exec("BEGIN IMMEDIATE");
    writer.exec(R"(INSERT INTO "rules" VALUES (100, 'uncommitted'))");
    writer.exec(R"(UPDATE "rules" SET "value" = 'torn' WHERE "id" = 1)");

    const QString target = pathIn(dir, "copy.sqlite");
    ASSERT_TRUE(QFile(target).open(QIODevice::WriteOnly));  // a stale file is replaced
    auto r = get(db.backupTo(target));
    ASSERT_TRUE(r.isSuccess()) << r.message.toStdString();
    // Committed only after the backup has finished, so row 100 and the value 'torn' must not
    // appear in the copy.
    writer.exec("COMMIT");

    db.close();
    SQLite::Database copy(target.toStdString(), SQLite::OPEN_READONLY);
    EXPECT_EQ(text(copy, "PRAGMA integrity_check"), "ok");
    // The copy is a single self-contained file in "delete" mode, so it can be moved without a
    // companion log.
    EXPECT_EQ(text(copy, "PRAGMA journal_mode"), "delete");
    EXPECT_EQ(copy.execAndGet("PRAGMA user_version").getInt(), 1);
    // Three rows, not four: row 100 was uncommitted during the copy, and row 1 still reads
    // "committed" in the next check.
    EXPECT_EQ(count(copy, "rules"), 3);
    EXPECT_EQ(text(copy, R"(SELECT group_concat("value", ',') FROM "rules")"), "committed,committed,committed");
    EXPECT_FALSE(QFile::exists(target + u"-wal"_qs));
}

TEST(DatabaseFiles, DeletingTheDatabaseTakesItsWalAndShmFilesToo) {
    TempDir dir;
    const QString path = pathIn(dir, "database.sqlite");
    Database db(path);
    ASSERT_TRUE(get(insertRule(db, 1, "a")).isSuccess());
    auto holder = peer(path);  // keeps the companions alive after close
    // SQLite attaches to the log at the first read, not at open. Without this query the holder
    // would not count as a user of the log, and db.close() would remove both companions as the
    // last connection.
    EXPECT_EQ(count(holder, "rules"), 1);
    db.close();
    ASSERT_TRUE(QFile::exists(path + u"-wal"_qs));
    ASSERT_TRUE(QFile::exists(path + u"-shm"_qs));
    EXPECT_TRUE(Database::deleteFiles(path).isSuccess());
    for (const char *suffix : {"", "-wal", "-shm"}) EXPECT_FALSE(QFile::exists(path + QString::fromLatin1(suffix)));
    EXPECT_TRUE(Database::deleteFiles(path).isSuccess()) << "missing files are no error";
}
