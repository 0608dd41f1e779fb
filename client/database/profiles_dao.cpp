/*
 * Turns profile reads and writes into jobs for the database worker. A future-returning method
 * either hands Database a single lambda or fills a DbBatch that commit() runs as one transaction.
 * The overloads that take an open connection run inside such a job. Forms and ids are captured by
 * value, since the job may run after the caller has returned.
 */
#include "database/profiles_dao.h"

#include "database/database.h"

#include <SQLiteCpp/Statement.h>

#include <stdexcept>

QList<Profile> ProfilesDao::all(SQLite::Database &db) {
    SQLite::Statement q(db, std::string("SELECT ") + RawProfile::selectColumns +
                                R"( FROM "profiles" ORDER BY "order" ASC NULLS LAST, "id" ASC)");
    QList<Profile> out;
    while (q.executeStep()) out.push_back(RawProfilExt::toProfile(RawProfile::fromRow(q)));
    return out;
}

QFuture<Result<QList<Profile>>> ProfilesDao::all() {
    return _db.read<QList<Profile>>([](SQLite::Database &db) { return all(db); });
}

qint64 ProfilesDao::putIn(SQLite::Database &db, const ProfilesCompanion &form) {
    // The check covers updates as well: a form with just an id and an order is refused even when
    // the row exists. The throw fails the whole write, so in a batch the other statements are not
    // kept either.
    if (const QString m = form.missingRequired(); !m.isEmpty()) throw std::runtime_error(m.toStdString());
    return Sql::upsert(db, "profiles", form.columns());
}

QFuture<Result<qint64>> ProfilesDao::put(const ProfilesCompanion &form) {
    return _db.write<qint64>(DbTable::profiles, [form](SQLite::Database &db) { return putIn(db, form); });
}

QFuture<Result<int>> ProfilesDao::remove(qint64 id) {
    return _db.write<int>(DbTable::profiles, [id](SQLite::Database &db) {
        SQLite::Statement q(db, R"(DELETE FROM "profiles" WHERE "id" = ?)");
        q.bind(1, static_cast<int64_t>(id));
        return q.exec();
    });
}

void ProfilesDao::putAllWithBatch(DbBatch &batch, const QList<ProfilesCompanion> &forms) {
    for (const ProfilesCompanion &form : forms)
        batch.add(DbTable::profiles, [form](SQLite::Database &db) { putIn(db, form); });
}

QFuture<Result<void>> ProfilesDao::putAll(const QList<ProfilesCompanion> &forms) {
    DbBatch batch;
    putAllWithBatch(batch, forms);
    return _db.commit(std::move(batch));
}

void ProfilesDao::setAllWithBatch(DbBatch &batch, const QList<Profile> &profiles) {
    QList<qint64> ids;
    for (qsizetype i = 0; i < profiles.size(); ++i) {
        // The list position replaces the profile's own order, so the third profile is stored with
        // order 2 whatever it held before.
        const auto form = ProfilesCompanionExt::toCompanion(profiles.at(i), std::optional<qint64>(i));
        batch.add(DbTable::profiles, [form](SQLite::Database &db) { putIn(db, form); });
        ids.push_back(profiles.at(i).id);
    }
    // Queued after the upserts, and also for an empty list, so a batch filled here is never empty.
    batch.add(DbTable::profiles, [ids](SQLite::Database &db) { Sql::deleteIdsNotIn(db, "profiles", ids); });
}

QFuture<Result<void>> ProfilesDao::setAll(const QList<Profile> &profiles) {
    DbBatch batch;
    setAllWithBatch(batch, profiles);
    return _db.commit(std::move(batch));
}
