#pragma once

// Shared bits of the database tests: a real file in a temporary home, a
// second connection to look at it, and waits with a time limit.

#include "support/event_loop.h"
#include "support/temp_home.h"

#include <QFuture>
#include <QString>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <string>

namespace dbtest {

// The value of a future, waiting without the event loop (the worker needs none).
template <class T>
T get(QFuture<T> future) {
    future.waitForFinished();
    return future.result();
}

inline QString pathIn(const pelko::testing::TempDir &dir, const std::string &name) {
    return QString::fromStdString((dir.path() / name).string());
}

// A plain second connection, as another process would have.
inline SQLite::Database peer(const QString &path) {
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
    db.setBusyTimeout(5000);
    return db;
}

inline long long count(SQLite::Database &db, const std::string &table) {
    return db.execAndGet("SELECT COUNT(*) FROM \"" + table + "\"").getInt64();
}

}  // namespace dbtest
