#pragma once

// The stored layout of database.sqlite and the steps that open a connection
// to it. Everything here runs on the database worker.

#include <QString>
#include <QStringList>

#include <memory>

namespace SQLite {
class Database;
}

namespace DatabaseSchema {

inline constexpr int schemaVersion = 1;

// Entity names in creation order.
QStringList allSchemaEntities();

// How much of the set-up a connection gets: the live database takes the busy
// time-out and WAL; a restored copy only the schema step.
enum class Setup { live, schemaOnly };

// Opens (creating when missing) and prepares the file. Throws on any failure,
// among them a user_version other than 0 or 1: that file is left unchanged.
std::unique_ptr<SQLite::Database> open(const QString &path, Setup setup);

}  // namespace DatabaseSchema
