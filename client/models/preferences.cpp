/*
 * Loads and saves the settings document and a few small values, keeping the WebDAV password apart
 * from them. Each public operation first awaits the opening begun in the constructor, then hands a
 * small job to the single thread that owns the store. Saving passes the password to secure storage
 * before the document is written, and loading the document puts it back when the stored field is
 * blank. A password that secure storage refused stays in memory, where it takes precedence on the
 * next read.
 */
#include "models/preferences.h"

#include "common/task/worker.h"
#include "platform/preferences_store.h"

#include <QFile>
#include <QLoggingCategory>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <utility>

Q_LOGGING_CATEGORY(lcPreferences, "pelko.preferences", QtInfoMsg)

const QString Preferences::kConfigKey = QStringLiteral("config");
const QString Preferences::kVersionKey = QStringLiteral("version");
const QString Preferences::kBootDefaultsKey = QStringLiteral("boot_defaults_applied_v2");
const QString Preferences::kClashConfigKey = QStringLiteral("clash_config");
const QString Preferences::kDavPasswordEntry = QStringLiteral("webdav_password");

Preferences::Preferences(QString storeFilePath, std::shared_ptr<SecureStorage> secureStorage)
    : _secure(std::move(secureStorage)) {
    // One thread makes the pool a queue: jobs run one after another, so the opening queued below
    // comes before any read or write, and the store needs no lock.
    _io.setMaxThreadCount(1);
    _store = std::make_shared<PreferencesStore>(QString());  // replaced on the store's thread
    // The job assigns through this shared pointer, so each holder sees the opened store in the
    // same object; replacing the pointer itself would leave earlier copies on the placeholder.
    auto slot = _store;
    _opening = QtConcurrent::run(&_io, pelko::task::workerJob([slot, path = std::move(storeFilePath)] {
        *slot = PreferencesStore(path);
        if (!slot->available()) qCWarning(lcPreferences) << "preferences store unavailable:" << path;
        return slot->available();
    }));
}

// Waits for queued and running jobs while the members still exist.
Preferences::~Preferences() { _io.waitForDone(); }

// The job holds its own reference to the store, so the store outlives it whatever happens to this
// object. fn runs on the pool's thread and should capture what it needs by value.
template <class Fn>
auto Preferences::onStore(Fn fn) -> QCoro::Task<decltype(fn(std::declval<PreferencesStore &>()))> {
    auto store = _store;
    auto running = pelko::task::runOn(_io, [store, fn = std::move(fn)] { return fn(*store); });
    co_return co_await std::move(running);
}

QCoro::Task<bool> Preferences::opened() {
    // The opening finishes once; every later call finds it done at once.
    if (!_opening.isFinished()) co_await _opening;
    co_return _opening.result();
}

QCoro::Task<bool> Preferences::isInit() { co_return co_await opened(); }

// The opening is checked first, so an unavailable store leaves the secret untouched as well.
// config is taken by value and lives in the coroutine's frame, which keeps the reference passed to
// keepPassword valid while that call is suspended.
QCoro::Task<bool> Preferences::saveConfig(Config config) {
    if (!co_await opened()) co_return false;
    co_await keepPassword(config.davProps);
    const std::string text = pelko::json::dump(config.toJson()).toStdString();
    auto job = onStore([text](PreferencesStore &s) { return s.setString(kConfigKey, QString::fromStdString(text)); });
    co_return co_await job;
}

QCoro::Task<bool> Preferences::saveConfigAndVersion(Config config) {
    if (!co_await opened()) co_return false;
    co_await keepPassword(config.davProps);
    const std::string text = pelko::json::dump(config.toJson()).toStdString();
    auto job = onStore([text](PreferencesStore &s) {
        return s.setStringAndInt(kConfigKey, QString::fromStdString(text), kVersionKey, 1);
    });
    co_return co_await job;
}

// An unavailable store, an absent key, broken JSON and JSON that is not an object all give the
// same empty answer; callers cannot tell them apart.
QCoro::Task<std::optional<Json>> Preferences::readObject(QString key) {
    if (!co_await opened()) co_return std::nullopt;
    auto job = onStore([key](PreferencesStore &s) { return s.getString(key); });
    const auto text = co_await job;
    if (!text) co_return std::nullopt;
    auto parsed = pelko::json::parse(*text);
    if (!parsed.value || !parsed.value->is_object()) co_return std::nullopt;
    co_return std::move(*parsed.value);
}

QCoro::Task<std::optional<Json>> Preferences::getConfigMap() {
    auto map = co_await readObject(kConfigKey);
    if (!map) co_return std::nullopt;
    auto dav = map->find("davProps");
    if (dav == map->end() || !dav->is_object()) co_return map;
    auto pw = dav->find("password");
    // Absent, null and "" all mean that the password is held elsewhere. A non-empty one in the
    // document wins, and secure storage is then not asked.
    const bool missing = pw == dav->end() || pw->is_null() || (pw->is_string() && pw->get<std::string>().empty());
    if (!missing) co_return map;
    // Only the returned map gets the secret; nothing is written back to the store.
    if (const auto secret = co_await storedPassword()) (*dav)["password"] = secret->toStdString();
    co_return map;
}

QCoro::Task<std::optional<Json>> Preferences::getClashConfigMap() { co_return co_await readObject(kClashConfigKey); }

QCoro::Task<> Preferences::clearClashConfig() {
    if (!co_await opened()) co_return;
    auto job = onStore([](PreferencesStore &s) { return s.remove(kClashConfigKey); });
    (void)co_await job;
}

// 0 stands both for a store that did not open and for a version never written; saved data carries
// 1.
QCoro::Task<qint64> Preferences::getVersion() {
    if (!co_await opened()) co_return 0;
    auto job = onStore([](PreferencesStore &s) { return s.getInt(kVersionKey).value_or(0); });
    co_return co_await job;
}

QCoro::Task<bool> Preferences::setVersion() {
    if (!co_await opened()) co_return false;
    auto job = onStore([](PreferencesStore &s) { return s.setInt(kVersionKey, 1); });
    co_return co_await job;
}

QCoro::Task<bool> Preferences::getBootDefaultsApplied() {
    if (!co_await opened()) co_return false;
    auto job = onStore([](PreferencesStore &s) { return s.getBool(kBootDefaultsKey).value_or(false); });
    co_return co_await job;
}

QCoro::Task<bool> Preferences::setBootDefaultsApplied() {
    if (!co_await opened()) co_return false;
    auto job = onStore([](PreferencesStore &s) { return s.setBool(kBootDefaultsKey, true); });
    co_return co_await job;
}

// The result speaks of the store file alone: a failure to remove the secret is logged and the
// reset goes on.
QCoro::Task<bool> Preferences::clearPreferences() {
    if (!co_await opened()) co_return false;
    // A reset must not leave the secret behind in secure storage.
    _memoryPassword.reset();
    const auto removed = co_await _secure->remove(kDavPasswordEntry);
    if (!removed)
        qCWarning(lcPreferences) << "secure storage: removing the WebDAV password failed:" << removed.error().message;
    // Removing the file is one atomic step; the store then starts empty.
    auto job = onStore([](PreferencesStore &s) {
        const QString path = s.filePath();
        // If the file cannot be deleted, the job stops before the reload, so the loaded values
        // stay in step with the file. An absent file counts as already removed.
        if (QFile::exists(path) && !QFile::remove(path)) return false;
        s.reload();
        return s.available();
    });
    co_return co_await job;
}

// No WebDAV settings at all means the secret is dropped from both places, whereas settings with an
// empty password leave the kept one alone. That way saving a document whose password was not
// restored does not erase it.
QCoro::Task<> Preferences::keepPassword(const std::optional<DAVProps> &dav) {
    if (!dav) {
        _memoryPassword.reset();
        const auto r = co_await _secure->remove(kDavPasswordEntry);
        if (!r) qCWarning(lcPreferences) << "secure storage: removing the WebDAV password failed:" << r.error().message;
        co_return;
    }
    if (dav->password.isEmpty()) co_return;
    const QString password = dav->password;
    const auto r = co_await _secure->write(kDavPasswordEntry, password);
    if (r) {
        // Secure storage now holds the newest password; an older copy in memory would hide it from
        // storedPassword.
        _memoryPassword.reset();
        co_return;
    }
    // Never fall back to a plain file: the password lives for this run only.
    _memoryPassword = password;
    qCWarning(lcPreferences) << "secure storage unusable, WebDAV password kept in memory only:" << r.error().message;
}

QCoro::Task<std::optional<QString>> Preferences::storedPassword() {
    // Memory comes first because it is set only after a failed write, when secure storage may
    // still hold an older password.
    if (_memoryPassword) co_return std::as_const(_memoryPassword);  // a copy: the password stays
    const auto r = co_await _secure->read(kDavPasswordEntry);
    if (r && !r.value().isEmpty()) co_return r.value();
    // Other read errors and an empty entry also end as no password, but without a warning.
    if (!r && r.error().kind == SecureError::Kind::unusable)
        qCWarning(lcPreferences) << "secure storage unusable, WebDAV password not restored:" << r.error().message;
    co_return std::nullopt;
}
