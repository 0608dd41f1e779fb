/*
 * Turns a path into a ready SQLite connection. Connection settings come first, then the
 * user_version stored in the file decides between creating the schema, taking the file as it is,
 * and throwing. The create statements and the entity list name the same five entities in the same
 * order, so a change to one needs the same change to the other. A unique_ptr holds the connection
 * from the start, so a throw at a later step closes it.
 */
#include "database/schema.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <stdexcept>

namespace DatabaseSchema {

namespace {

// Column order, types, nullability and keys are part of the file format that
// backups carry between installs; they never change without a new version.
constexpr const char *kCreateStatements[] = {
    R"(CREATE TABLE IF NOT EXISTS "profiles" ()"
    R"("id" INTEGER NOT NULL, )"
    R"("label" TEXT NOT NULL, )"
    R"("current_group_name" TEXT NULL, )"
    R"("url" TEXT NOT NULL, )"
    R"("last_update_date" INTEGER NULL, )"
    R"("overwrite_type" TEXT NOT NULL, )"
    R"("script_id" INTEGER NULL, )"
    R"("auto_update_duration_millis" INTEGER NOT NULL, )"
    R"("subscription_info" TEXT NULL, )"
    R"("auto_update" INTEGER NOT NULL CHECK ("auto_update" IN (0, 1)), )"
    R"("selected_map" TEXT NOT NULL, )"
    R"("unfold_set" TEXT NOT NULL, )"
    R"("order" INTEGER NULL, )"
    R"(PRIMARY KEY ("id")))",

    R"(CREATE TABLE IF NOT EXISTS "scripts" ()"
    R"("id" INTEGER NOT NULL, )"
    R"("label" TEXT NOT NULL, )"
    R"("last_update_time" INTEGER NOT NULL, )"
    R"(PRIMARY KEY ("id")))",

    R"(CREATE TABLE IF NOT EXISTS "rules" ()"
    R"("id" INTEGER NOT NULL, )"
    R"("value" TEXT NOT NULL, )"
    R"(PRIMARY KEY ("id")))",

    R"(CREATE TABLE IF NOT EXISTS "profile_rule_mapping" ()"
    R"("id" TEXT NOT NULL, )"
    R"("profile_id" INTEGER NULL REFERENCES profiles (id) ON DELETE CASCADE, )"
    R"("rule_id" INTEGER NOT NULL REFERENCES rules (id) ON DELETE CASCADE, )"
    R"("scene" TEXT NULL, )"
    R"("order" TEXT NULL, )"
    R"(PRIMARY KEY ("id")))",

    R"(CREATE INDEX IF NOT EXISTS idx_profile_scene_order ON profile_rule_mapping (profile_id, scene, "order"))",
};

// Steps once and reads the first column. No row and a NULL both give a null QString, so a caller
// can't tell the two apart.
QString firstText(SQLite::Database &db, const char *query) {
    SQLite::Statement q(db, query);
    if (!q.executeStep()) return {};
    const auto column = q.getColumn(0);
    if (column.isNull()) return {};
    return QString::fromUtf8(column.getText());
}

}  // namespace

QStringList allSchemaEntities() {
    return {QStringLiteral("profiles"), QStringLiteral("scripts"), QStringLiteral("rules"),
            QStringLiteral("profile_rule_mapping"), QStringLiteral("idx_profile_scene_order")};
}

std::unique_ptr<SQLite::Database> open(const QString &path, Setup setup) {
    auto db = std::make_unique<SQLite::Database>(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    if (setup == Setup::live) {
        // Set before the other statements so that the journal switch and the schema step already
        // wait for a lock another connection holds, up to 15 seconds.
        db->exec("PRAGMA busy_timeout = 15000;");
        // WAL is a property of the file: once set, later openings keep it.
        if (firstText(*db, "PRAGMA journal_mode;").toLower() != u"wal") {
            // Setting the mode answers with a row, so it is stepped like a query; Statement::exec
            // throws when a row comes back.
            SQLite::Statement wal(*db, "PRAGMA journal_mode = WAL;");
            wal.executeStep();
        }
    }
    // SQLite reports 0 for a file that never had a version set, so a newly created file takes the
    // first branch.
    const int version = db->execAndGet("PRAGMA user_version;").getInt();
    if (version == 0) {
        // The tables and the version number commit together. If a statement throws, the
        // transaction rolls back as it goes out of scope, and the file still reads 0, so the next
        // opening starts over.
        SQLite::Transaction tx(*db);
        // Runs in list order: the index comes last because its table must exist by then.
        for (const char *statement : kCreateStatements) db->exec(statement);
        db->exec("PRAGMA user_version = " + std::to_string(schemaVersion) + ";");
        tx.commit();
    } else if (version != schemaVersion) {
        throw std::runtime_error("database schema version changed from " + std::to_string(schemaVersion) + " to " +
                                 std::to_string(version) + " without a migration");
    }
    return db;
}

}  // namespace DatabaseSchema
