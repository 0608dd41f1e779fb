/*
 * Runs database work as jobs on one worker and reports each outcome through a future. commit()
 * wraps a batch in a job and enqueue() posts it; the first job to run opens the connection, which
 * later jobs share. A job that returns true and names written tables leads to tablesChanged. After
 * close() a job is still called, at once and in the caller's thread, with no connection and an
 * error text, so its future finishes too.
 */
#include "database/database.h"

#include "common/app_path.h"
#include "database/profiles_dao.h"
#include "database/rules_dao.h"
#include "database/scripts_dao.h"
#include "database/sql_worker.h"

#include <SQLiteCpp/Backup.h>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Transaction.h>

#include <QFile>

Database::Database(QString path, DatabaseSchema::Setup setup, QObject *parent)
    : QObject(parent), _path(std::move(path)), _setup(setup), _worker(std::make_unique<SqlWorker>()) {}

Database::~Database() { close(); }

Database &Database::instance() {
    static Database *db = new Database(AppPath::instance().databasePath());  // lives as long as the process
    return *db;
}

ProfilesDao &Database::profilesDao() {
    if (!_profilesDao) _profilesDao = std::make_unique<ProfilesDao>(*this);
    return *_profilesDao;
}

ScriptsDao &Database::scriptsDao() {
    if (!_scriptsDao) _scriptsDao = std::make_unique<ScriptsDao>(*this);
    return *_scriptsDao;
}

RulesDao &Database::rulesDao() {
    if (!_rulesDao) _rulesDao = std::make_unique<RulesDao>(*this);
    return *_rulesDao;
}

// Everything goes into one batch, hence one transaction: a failure in the rules also undoes the
// profiles and scripts. The flag changes only how profiles are written.
QFuture<Result<void>> Database::restore(const QList<Profile> &profiles, const QList<Script> &scripts,
                                        const QList<Rule> &rules, const QList<ProfileRuleLink> &links,
                                        bool isOverride) {
    DbBatch batch;
    // Four empty lists change nothing, even with isOverride set: the empty batch succeeds without
    // clearing a table.
    if (profiles.isEmpty() && scripts.isEmpty() && rules.isEmpty() && links.isEmpty()) return commit(std::move(batch));
    if (isOverride) {
        ProfilesDao::setAllWithBatch(batch, profiles);
    } else {
        QList<ProfilesCompanion> forms;
        for (const Profile &p : profiles) forms.push_back(ProfilesCompanionExt::toCompanion(p));
        ProfilesDao::putAllWithBatch(batch, forms);
    }
    ScriptsDao::setAllWithBatch(batch, scripts);
    RulesDao::restoreWithBatch(batch, rules, links);
    return commit(std::move(batch));
}

// The job must accept a null connection, which comes with the reason in its second argument, and
// return true only once its writes are committed.
void Database::enqueue(DbTables writes, Job job) {
    // The job is copied, not moved, because the fallback below still calls it when the worker is
    // gone or refuses the task.
    auto task = [this, writes, job] {
        QString openError;
        if (!_connection) {
            try {
                _connection = DatabaseSchema::open(_path, _setup);
            } catch (const std::exception &e) {
                // Not remembered: a later statement tries to open again.
                openError = describe(e);
            }
        }
        if (job(_connection.get(), openError) && writes) notifyCommitted(writes);
    };
    if (!_worker || !_worker->post(std::move(task))) job(nullptr, QStringLiteral("database is closed"));
}

// Called on the worker; the queued call makes the signal go out from the event loop of this
// object's thread.
void Database::notifyCommitted(DbTables tables) {
    QMetaObject::invokeMethod(
        this, [this, tables] { Q_EMIT tablesChanged(tables); }, Qt::QueuedConnection);
}

// When fn throws at its third statement, the first two are rolled back and the exception goes on
// to the caller.
void Database::runInTransaction(SQLite::Database &db, const std::function<void(SQLite::Database &)> &fn) {
    SQLite::Transaction tx(db);  // rolls back unless committed
    fn(db);
    tx.commit();
}

QString Database::describe(const std::exception &e) { return QString::fromUtf8(e.what()); }

QFuture<Result<void>> Database::commit(DbBatch batch) {
    // Shared because enqueue() copies the job, and a QPromise can only be moved.
    auto promise = std::make_shared<QPromise<Result<void>>>();
    QFuture<Result<void>> future = promise->future();
    promise->start();
    // An empty batch never reaches the worker, so it succeeds even after close() and emits no
    // signal.
    if (batch.isEmpty()) {
        promise->addResult(Result<void>::success());
        promise->finish();
        return future;
    }
    // Taken before the batch is moved into the job below.
    const DbTables tables = batch.tables();
    enqueue(tables, [promise, batch = std::move(batch)](SQLite::Database *db, const QString &openError) {
        Result<void> outcome = Result<void>::error(openError);
        if (db != nullptr) {
            try {
                runInTransaction(*db, [&](SQLite::Database &conn) { batch.runAll(conn); });
                outcome = Result<void>::success();
            } catch (const std::exception &e) {
                outcome = Result<void>::error(describe(e));
            }
        }
        const bool ok = outcome.isSuccess();
        promise->addResult(outcome);
        promise->finish();
        return ok;
    });
    return future;
}

QFuture<Result<void>> Database::backupTo(const QString &target) {
    return read<bool>([target](SQLite::Database &source) {
               QFile::remove(target);
               try {
                   SQLite::Database copy(target.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
                   SQLite::Backup backup(copy, source);
                   // One step over all pages: one read transaction on the
                   // source, so the copy is a single committed state.
                   backup.executeStep(-1);
                   // The copied header says WAL; the copy travels alone.
                   copy.exec("PRAGMA journal_mode = DELETE;");
               } catch (...) {
                   // The copy is already closed here, as unwinding destroys it before the handler
                   // runs; no partial file is left under the target name.
                   QFile::remove(target);
                   throw;
               }
               return true;
           })
        .then([](const Result<bool> &r) {
            return r.isSuccess() ? Result<void>::success() : Result<void>::error(r.message);
        });
}

// The worker stops before the connection goes, since its jobs use it. A second call, such as the
// destructor's, finds nothing left to do.
void Database::close() {
    if (_worker) _worker->stop();
    _worker.reset();
    _connection.reset();  // the worker has ended: nothing else touches it
}

// Missing files count as deleted. The first failure ends the loop, so the main file may be gone
// while "-wal" remains.
Result<void> Database::deleteFiles(const QString &path) {
    for (const QString &file : QStringList{path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")}) {
        QFile f(file);
        if (f.exists() && !f.remove()) return Result<void>::error(f.errorString());
    }
    return Result<void>::success();
}
