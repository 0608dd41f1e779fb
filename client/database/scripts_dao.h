#pragma once

#include "database/db_batch.h"
#include "common/result.h"
#include "models/script.h"

#include <QFuture>
#include <QList>

class Database;

// Reads and writes of the scripts table.
class ScriptsDao {
public:
    explicit ScriptsDao(Database &db) : _db(db) {}

    // Every script, in SQLite's row order.
    QFuture<Result<QList<Script>>> all();
    static QList<Script> all(SQLite::Database &db);

    // The table holds exactly these scripts.
    static void setAllWithBatch(DbBatch &batch, const QList<Script> &scripts);

private:
    Database &_db;
};
