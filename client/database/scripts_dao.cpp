/*
 * Reads the scripts table into Script values and queues a replacement of its whole contents on a
 * batch. The asynchronous read runs the static one on the connection it is handed. The replacement
 * is one upsert per script followed by one delete of the other rows, so scripts that stay are
 * updated in place.
 */
#include "database/scripts_dao.h"

#include "database/database.h"
#include "database/rows.h"

#include <SQLiteCpp/Statement.h>

#include <stdexcept>

QList<Script> ScriptsDao::all(SQLite::Database &db) {
    SQLite::Statement q(db, std::string("SELECT ") + RawScript::selectColumns + R"( FROM "scripts")");
    QList<Script> out;
    while (q.executeStep()) out.push_back(RawScriptExt::toScript(RawScript::fromRow(q)));
    return out;
}

QFuture<Result<QList<Script>>> ScriptsDao::all() {
    return _db.read<QList<Script>>([](SQLite::Database &db) { return all(db); });
}

void ScriptsDao::setAllWithBatch(DbBatch &batch, const QList<Script> &scripts) {
    QList<qint64> ids;
    for (const Script &s : scripts) {
        const ScriptsCompanion form = ScriptsCompanionExt::toCompanion(s);
        // The form is captured by value, so the job does not depend on the loop variable or the
        // caller's list.
        batch.add(DbTable::scripts, [form](SQLite::Database &db) {
            // Fails with the form's own message before any SQL is run for this script.
            if (const QString m = form.missingRequired(); !m.isEmpty()) throw std::runtime_error(m.toStdString());
            Sql::upsert(db, "scripts", form.columns());
        });
        ids.push_back(s.id);
    }
    // An empty list of ids matches every row here, so setting no scripts empties the table.
    batch.add(DbTable::scripts, [ids](SQLite::Database &db) { Sql::deleteIdsNotIn(db, "scripts", ids); });
}
