#pragma once

// Access to the preferences store for the settings document and three small
// values (data version, first-start defaults flag, the oldest format's engine
// settings). The store is opened once, off the UI thread; every call first
// waits for that opening. A store that fails to open stays unavailable for the
// life of the process: reads give their empty answers and writes do nothing.
//
// The WebDAV password never reaches the store file: it is written there as ""
// and kept in the operating system's secure storage. When secure storage is not
// usable it is kept in memory for this run only.

#include "common/json.h"
#include "models/config/config.h"
#include "platform/secure_storage.h"

#include <QFuture>
#include <QString>
#include <QThreadPool>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class PreferencesStore;

class Preferences final {
public:
    // The keys this class owns in the store.
    static const QString kConfigKey;        // "config"
    static const QString kVersionKey;       // "version"
    static const QString kBootDefaultsKey;  // "boot_defaults_applied_v2"
    static const QString kClashConfigKey;   // "clash_config"
    // The secure-storage entry of the WebDAV password.
    static const QString kDavPasswordEntry;

    // Starts opening the store file at once without waiting for it.
    Preferences(QString storeFilePath, std::shared_ptr<SecureStorage> secureStorage);
    ~Preferences();
    Preferences(const Preferences &) = delete;
    Preferences &operator=(const Preferences &) = delete;

    // The process-wide instance over the application's store file.
    static Preferences &instance();

    // False when the store is unavailable or the write failed.
    QCoro::Task<bool> saveConfig(Config config);
    // The document and the data version 1 in one write: a store never holds
    // the one without the other.
    QCoro::Task<bool> saveConfigAndVersion(Config config);
    // The stored document with the WebDAV password put back; none when the
    // store is unavailable, the key is absent or the value is not a JSON object.
    QCoro::Task<std::optional<Json>> getConfigMap();
    QCoro::Task<std::optional<Json>> getClashConfigMap();
    QCoro::Task<> clearClashConfig();
    QCoro::Task<qint64> getVersion();
    QCoro::Task<bool> setVersion();
    QCoro::Task<bool> getBootDefaultsApplied();
    QCoro::Task<bool> setBootDefaultsApplied();
    // Every key of the store, other subsystems' included, and the secret.
    QCoro::Task<bool> clearPreferences();
    // True when the store opened.
    QCoro::Task<bool> isInit();

private:
    // Runs fn(store) on the store's own thread, in call order.
    template <class Fn>
    auto onStore(Fn fn) -> QCoro::Task<decltype(fn(std::declval<PreferencesStore &>()))>;
    QCoro::Task<bool> opened();
    QCoro::Task<std::optional<Json>> readObject(QString key);
    QCoro::Task<> keepPassword(const std::optional<DAVProps> &dav);
    QCoro::Task<std::optional<QString>> storedPassword();

    QThreadPool _io;  // one thread: the store is touched from there only, in order
    std::shared_ptr<PreferencesStore> _store;
    QFuture<bool> _opening;
    std::shared_ptr<SecureStorage> _secure;
    std::optional<QString> _memoryPassword;  // only while secure storage is unusable
};
