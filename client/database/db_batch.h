#pragma once

// Statements collected in order and run later as one transaction.

#include "database/db_tables.h"

#include <QList>

#include <functional>

namespace SQLite {
class Database;
}

class DbBatch {
public:
    using Statement = std::function<void(SQLite::Database &)>;

    // `table` is what the statement writes; watchers of it re-run after commit.
    void add(DbTable table, Statement statement);

    [[nodiscard]] bool isEmpty() const { return _statements.isEmpty(); }
    [[nodiscard]] DbTables tables() const { return _tables; }
    [[nodiscard]] qsizetype size() const { return _statements.size(); }
    // On the worker, inside the transaction that commits the batch.
    void runAll(SQLite::Database &db) const;

private:
    QList<Statement> _statements;
    DbTables _tables;
};
