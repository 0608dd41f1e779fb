#pragma once

#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class PreferencesStore;
class Registry;

// The analytics client's reads and writes of the preferences store and the
// registry. They run on one background thread in the order they were asked
// for, so the UI thread never waits on the disk and a later write of a queue
// always lands after an earlier one.
class AnalyticsQueueStore final {
public:
    AnalyticsQueueStore(std::shared_ptr<PreferencesStore> prefs, std::shared_ptr<Registry> registry);
    ~AnalyticsQueueStore();  // waits for the writes already asked for
    AnalyticsQueueStore(const AnalyticsQueueStore &) = delete;
    AnalyticsQueueStore &operator=(const AnalyticsQueueStore &) = delete;

    // A stored list. `readable` is false when the store is unavailable or the
    // key holds something other than a list of texts; an absent key is an
    // empty, readable list.
    struct ListRead {
        bool readable = false;
        QStringList items;
    };

    QCoro::Task<bool> available();
    QCoro::Task<std::optional<QString>> getString(QString key);
    QCoro::Task<ListRead> getList(QString key);
    QCoro::Task<bool> setString(QString key, QString value);
    QCoro::Task<bool> setList(QString key, QStringList value);

    // True only when the 32-bit value reads 1; every error reads as absent.
    QCoro::Task<bool> registryFlagSet(QString keyPath, QString valueName);
    QCoro::Task<bool> setRegistryFlag(QString keyPath, QString valueName);

private:
    QThreadPool _io;
    std::shared_ptr<PreferencesStore> _prefs;
    std::shared_ptr<Registry> _registry;
};
