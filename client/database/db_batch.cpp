/*
 * Keeps statements in the order added along with the union of their tables, and later runs them in
 * that order on one connection.
 */
#include "database/db_batch.h"

void DbBatch::add(DbTable table, Statement statement) {
    _statements.push_back(std::move(statement));
    _tables |= table;
}

void DbBatch::runAll(SQLite::Database &db) const {
    for (const auto &statement : _statements) statement(db);
}
