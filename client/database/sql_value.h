#pragma once

// Column values on their way into a statement, and the few statement shapes
// every table shares. Table and column names come from this code only; values
// are always bound.

#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace SQLite {
class Database;
class Statement;
}  // namespace SQLite

// NULL, INTEGER or TEXT.
using SqlValue = std::variant<std::monostate, qint64, QString>;

struct SqlColumn {
    const char *name;
    SqlValue value;
    bool operator==(const SqlColumn &other) const {
        return QLatin1StringView(name) == QLatin1StringView(other.name) && value == other.value;
    }
};

namespace Sql {

void bind(SQLite::Statement &statement, int index, const SqlValue &value);

// INSERT of the given columns; on a clash of the primary key "id" an UPDATE of
// the same columns in place (never a delete and re-insert). Returns SQLite's
// last inserted row id of the connection.
qint64 upsert(SQLite::Database &db, const char *table, const QList<SqlColumn> &columns);

// DELETE of every row whose "id" is not among `ids`; the ids go in as one
// bound JSON array, so any number of them fits in one statement.
int deleteIdsNotIn(SQLite::Database &db, const char *table, const QList<qint64> &ids);
int deleteIdsNotIn(SQLite::Database &db, const char *table, const QList<QString> &ids);
int deleteIdsIn(SQLite::Database &db, const char *table, const QList<qint64> &ids);

// Column readers that fail the read on a NULL in a NOT NULL column.
qint64 requireInt(SQLite::Statement &q, int index);
QString requireText(SQLite::Statement &q, int index);
std::optional<qint64> optionalInt(SQLite::Statement &q, int index);
std::optional<QString> optionalText(SQLite::Statement &q, int index);

QString describe(const SqlValue &value);

}  // namespace Sql
