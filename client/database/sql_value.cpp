/*
 * Builds and runs the statements the tables share, and moves values between Qt types and SQLite
 * columns. Writes assemble their SQL from quoted names and placeholders, then bind the values, so
 * text in a value is not parsed as SQL. Reads check for NULL first: the require readers throw with
 * the column's name, the optional ones return nullopt.
 */
#include "database/sql_value.h"

#include "common/json.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <stdexcept>
#include <string>

namespace Sql {

namespace {
// Quoting lets a keyword such as order serve as a column name. A quote inside the name is not
// escaped, so names must not contain one.
std::string quoted(const char *name) { return std::string("\"") + name + "\""; }

template <class Id>
int deleteByIds(SQLite::Database &db, const char *table, const QList<Id> &ids, bool keep) {
    // The ids 3 and 7 become the text [3,7], which json_each turns back into two rows. With no ids
    // the array is [], so NOT IN deletes every row and IN deletes none.
    Json array = Json::array();
    for (const Id &id : ids) array.push_back(id);
    SQLite::Statement q(db, "DELETE FROM " + quoted(table) + " WHERE \"id\" " + (keep ? "NOT IN" : "IN") +
                                " (SELECT \"value\" FROM json_each(?))");
    q.bind(1, array.dump());
    return q.exec();
}

[[noreturn]] void nullIn(SQLite::Statement &q, int index) {
    throw std::runtime_error(std::string("unexpected null value in column ") + q.getColumnName(index));
}
}  // namespace

void bind(SQLite::Statement &statement, int index, const SqlValue &value) {
    // The cast picks the 64-bit overload exactly: qint64 is long long, while int64_t is long on
    // some platforms.
    if (const auto *i = std::get_if<qint64>(&value)) statement.bind(index, static_cast<int64_t>(*i));
    else if (const auto *s = std::get_if<QString>(&value)) statement.bind(index, s->toStdString());
    else statement.bind(index);
}

qint64 upsert(SQLite::Database &db, const char *table, const QList<SqlColumn> &columns) {
    std::string names, marks, updates;
    for (const SqlColumn &c : columns) {
        if (!names.empty()) {
            names += ", ";
            marks += ", ";
        }
        names += quoted(c.name);
        marks += "?";
        // The id is inserted but left out of the update, since the clashing row already has that
        // id.
        if (std::string_view(c.name) == "id") continue;
        if (!updates.empty()) updates += ", ";
        updates += quoted(c.name) + " = excluded." + quoted(c.name);
    }
    // For the columns id and label of scripts this gives INSERT INTO "scripts" ("id", "label")
    // VALUES (?, ?) ON CONFLICT ("id") DO UPDATE SET "label" = excluded."label".
    std::string sql =
        "INSERT INTO " + quoted(table) + " (" + names + ") VALUES (" + marks + ") ON CONFLICT (\"id\") DO ";
    // With id as the sole column there is nothing to set, and an empty SET list would be a syntax
    // error.
    sql += updates.empty() ? std::string("NOTHING") : "UPDATE SET " + updates;
    SQLite::Statement q(db, sql);
    // SQLite numbers its parameters from 1, the list from 0; both follow the order in which the
    // names were added.
    for (int i = 0; i < int(columns.size()); ++i) bind(q, i + 1, columns.at(i).value);
    q.exec();
    // SQLite changes this number on an insert, not on an update. After a clash it is still that of
    // an earlier insert on this connection, so it does not identify the updated row.
    return db.getLastInsertRowid();
}

int deleteIdsNotIn(SQLite::Database &db, const char *table, const QList<qint64> &ids) {
    return deleteByIds(db, table, ids, true);
}
int deleteIdsNotIn(SQLite::Database &db, const char *table, const QList<QString> &ids) {
    return deleteByIds(db, table, ids, true);
}
int deleteIdsIn(SQLite::Database &db, const char *table, const QList<qint64> &ids) {
    return deleteByIds(db, table, ids, false);
}

qint64 requireInt(SQLite::Statement &q, int index) {
    const auto c = q.getColumn(index);
    if (c.isNull()) nullIn(q, index);
    return c.getInt64();
}

QString requireText(SQLite::Statement &q, int index) {
    const auto c = q.getColumn(index);
    if (c.isNull()) nullIn(q, index);
    return QString::fromUtf8(c.getText());
}

std::optional<qint64> optionalInt(SQLite::Statement &q, int index) {
    const auto c = q.getColumn(index);
    if (c.isNull()) return std::nullopt;
    return c.getInt64();
}

std::optional<QString> optionalText(SQLite::Statement &q, int index) {
    const auto c = q.getColumn(index);
    if (c.isNull()) return std::nullopt;
    return QString::fromUtf8(c.getText());
}

QString describe(const SqlValue &value) {
    if (const auto *i = std::get_if<qint64>(&value)) return QString::number(*i);
    if (const auto *s = std::get_if<QString>(&value)) return *s;
    return QStringLiteral("null");
}

}  // namespace Sql
