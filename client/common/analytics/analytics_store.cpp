/*
 * Reads, writes and removes single values in a preferences file, each call in a worker job of its
 * own. The job opens its own PreferencesStore on the path, so calls share no store object, and it
 * works on copies of the path, key and value without touching this object.
 */
#include "common/analytics/analytics_store.h"

#include "common/app_path.h"
#include "common/task/worker.h"
#include "platform/preferences_store.h"

SharedPreferencesAnalyticsStateStore::SharedPreferencesAnalyticsStateStore(QString filePath)
    : _filePath(std::move(filePath)) {}

QString SharedPreferencesAnalyticsStateStore::path() const {
    // The default is looked up at each call, not fixed at construction.
    return _filePath.isEmpty() ? AppPath::instance().sharedPreferencesPath() : _filePath;
}

QCoro::Task<std::optional<QString>> SharedPreferencesAnalyticsStateStore::readString(QString key) {
    // path() is evaluated in the capture, before the job is handed over, so the worker never calls
    // AppPath.
    auto running = pelko::task::runInWorker([p = path(), key] { return PreferencesStore(p).getString(key); });
    co_return co_await std::move(running);
}

QCoro::Task<bool> SharedPreferencesAnalyticsStateStore::writeString(QString key, QString value) {
    auto running =
        pelko::task::runInWorker([p = path(), key, value] { return PreferencesStore(p).setString(key, value); });
    co_return co_await std::move(running);
}

QCoro::Task<std::optional<qint64>> SharedPreferencesAnalyticsStateStore::readInt(QString key) {
    auto running = pelko::task::runInWorker([p = path(), key] { return PreferencesStore(p).getInt(key); });
    co_return co_await std::move(running);
}

QCoro::Task<bool> SharedPreferencesAnalyticsStateStore::writeInt(QString key, qint64 value) {
    auto running =
        pelko::task::runInWorker([p = path(), key, value] { return PreferencesStore(p).setInt(key, value); });
    co_return co_await std::move(running);
}

QCoro::Task<bool> SharedPreferencesAnalyticsStateStore::remove(QString key) {
    auto running = pelko::task::runInWorker([p = path(), key] { return PreferencesStore(p).remove(key); });
    co_return co_await std::move(running);
}
