#pragma once

#include "database/db_batch.h"
#include "database/rows.h"
#include "models/profile/profile.h"
#include "common/result.h"

#include <QFuture>
#include <QList>

class Database;

// Reads and writes of the profiles table.
class ProfilesDao {
public:
    explicit ProfilesDao(Database &db) : _db(db) {}

    // Every profile by `order` ascending (none last), then id.
    QFuture<Result<QList<Profile>>> all();
    static QList<Profile> all(SQLite::Database &db);  // on the worker, for watchers

    // One insert-or-update; the row id SQLite reports.
    QFuture<Result<qint64>> put(const ProfilesCompanion &form);
    // Deletes one profile row; how many were deleted.
    QFuture<Result<int>> remove(qint64 id);

    QFuture<Result<void>> putAll(const QList<ProfilesCompanion> &forms);
    static void putAllWithBatch(DbBatch &batch, const QList<ProfilesCompanion> &forms);

    // The table holds exactly these profiles, `order` = list position.
    QFuture<Result<void>> setAll(const QList<Profile> &profiles);
    static void setAllWithBatch(DbBatch &batch, const QList<Profile> &profiles);

    static qint64 putIn(SQLite::Database &db, const ProfilesCompanion &form);

private:
    Database &_db;
};
