#pragma once

#include "database/db_batch.h"
#include "database/db_tables.h"
#include "database/schema.h"
#ifndef Q_MOC_RUN
#include "common/result.h"
#endif

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>

#include <exception>
#include <functional>
#include <memory>

namespace SQLite {
class Database;
}
class SqlWorker;
class ProfilesDao;
class ScriptsDao;
class RulesDao;
struct Profile;
struct Script;
struct Rule;
struct ProfileRuleLink;

// The profile and rule store's SQLite file. The connection opens at the first
// statement, on a worker thread of its own; every statement runs there, in the
// order issued, and its outcome comes back as a future (await it with co_await
// on the UI thread, or block on it from another worker). Writes run in one
// transaction each and, once committed, tell the watchers of the tables they
// touched through tablesChanged(), on the thread that owns this object.
class Database final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Database)

public:
    explicit Database(QString path, DatabaseSchema::Setup setup = DatabaseSchema::Setup::live,
                      QObject *parent = nullptr);
    ~Database() override;

    // The process-wide database in the home directory, made at first use.
    static Database &instance();

    static constexpr int schemaVersion = DatabaseSchema::schemaVersion;
    [[nodiscard]] static QStringList allSchemaEntities() { return DatabaseSchema::allSchemaEntities(); }
    [[nodiscard]] const QString &path() const { return _path; }

    // Made at first use, kept for the life of the database.
    ProfilesDao &profilesDao();
    ScriptsDao &scriptsDao();
    RulesDao &rulesDao();

    // A query: `job` runs on the worker with the open connection. A thrown
    // exception (SQLite's, or a row that does not read) becomes the error.
    template <class T>
    QFuture<Result<T>> read(std::function<T(SQLite::Database &)> job) {
        return run<T>({}, std::move(job));
    }
    // A write in one transaction; on commit the watchers of `tables` re-run.
    template <class T>
    QFuture<Result<T>> write(DbTables tables, std::function<T(SQLite::Database &)> job) {
        return run<T>(tables, std::move(job));
    }
    // The batch as one transaction: all of it or nothing. An empty batch
    // writes nothing and wakes nobody.
    QFuture<Result<void>> commit(DbBatch batch);

    // Writes a restored or migrated data set in one batch. With `isOverride`
    // the profile list becomes exactly the given one, renumbered by position;
    // without, the given profiles are added or updated and the rest kept.
    // Scripts, rules and links become exactly the given ones in both modes.
    // Four empty lists write nothing.
    QFuture<Result<void>> restore(const QList<Profile> &profiles, const QList<Script> &scripts,
                                  const QList<Rule> &rules, const QList<ProfileRuleLink> &links,
                                  bool isOverride = false);

    // A self-contained copy of the committed data at `target` (replaced when
    // present), made with SQLite's online backup from this connection: it
    // includes commits that still sit in the write-ahead log and none of a
    // transaction another connection has open. The copy is a single file in
    // rollback-journal mode.
    QFuture<Result<void>> backupTo(const QString &target);

    // Ends the worker after the queued statements; later statements fail.
    void close();

    // The database file and the two files SQLite keeps beside it in WAL mode.
    // Close the database first.
    static Result<void> deleteFiles(const QString &path);

Q_SIGNALS:
    void tablesChanged(DbTables tables);

private:
    // Runs on the worker with the connection, or null and the opening error.
    // Returns whether a write committed.
    using Job = std::function<bool(SQLite::Database *db, const QString &openError)>;
    void enqueue(DbTables writes, Job job);
    // Called on the worker after a commit; hops to this object's thread.
    void notifyCommitted(DbTables tables);
    static void runInTransaction(SQLite::Database &db, const std::function<void(SQLite::Database &)> &fn);
    static QString describe(const std::exception &e);

    template <class T>
    QFuture<Result<T>> run(DbTables writes, std::function<T(SQLite::Database &)> job) {
        auto promise = std::make_shared<QPromise<Result<T>>>();
        QFuture<Result<T>> future = promise->future();
        promise->start();
        enqueue(writes, [promise, writes, job = std::move(job)](SQLite::Database *db, const QString &openError) {
            Result<T> outcome = Result<T>::error(openError);
            if (db != nullptr) {
                try {
                    if (writes) {
                        std::optional<T> value;
                        runInTransaction(*db, [&](SQLite::Database &conn) { value.emplace(job(conn)); });
                        outcome = Result<T>::success(std::move(*value));
                    } else {
                        outcome = Result<T>::success(job(*db));
                    }
                } catch (const std::exception &e) {
                    outcome = Result<T>::error(describe(e));
                }
            }
            const bool ok = outcome.isSuccess();
            promise->addResult(std::move(outcome));
            promise->finish();
            return ok;
        });
        return future;
    }

    QString _path;
    DatabaseSchema::Setup _setup;
    std::unique_ptr<SqlWorker> _worker;
    // Owned and used by the worker thread only.
    std::unique_ptr<SQLite::Database> _connection;
    std::unique_ptr<ProfilesDao> _profilesDao;
    std::unique_ptr<ScriptsDao> _scriptsDao;
    std::unique_ptr<RulesDao> _rulesDao;
};
