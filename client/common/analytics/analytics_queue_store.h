#pragma once

#include "common/json.h"
#include "common/lifetime.h"

#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class EventOutbox;
class GeneralQueue;
class PreferencesStore;
class Registry;

// The analytics queues as stored, each a list of JSON texts under its own key.
enum class StoredQueue : unsigned { general = 1, retention = 2, direct = 4 };

// The analytics client's disk: the three queues and its few preference values
// and registry flags. Every read and write runs on one background thread of
// its own, in the order asked for, so the UI thread never waits on the disk
// and a later write of a queue always lands after an earlier one.
//
// A change starts a write of its queue at once, behind the caller: the queue
// as it is when the write begins, from a snapshot taken on the UI thread (the
// stored form of each general event is kept beside it, so the snapshot
// serialises nothing that has not changed). Writes run one after another;
// changes made while one runs go out together in the next, which writes
// what a write per change would leave on disk, the queue as it then is. The
// file is replaced atomically, so a stored queue is always one whole state of
// the queue, never a torn one. writeNow() serves callers that must know their
// change is on disk before they go on.
class AnalyticsQueueStore final {
public:
    AnalyticsQueueStore(std::shared_ptr<PreferencesStore> prefs, std::shared_ptr<Registry> registry,
                        const GeneralQueue &general, const EventOutbox &retention, const EventOutbox &direct);
    // Writes what is still pending and waits for every write asked for.
    ~AnalyticsQueueStore();
    AnalyticsQueueStore(const AnalyticsQueueStore &) = delete;
    AnalyticsQueueStore &operator=(const AnalyticsQueueStore &) = delete;

    // A stored list. `readable` is false when the store is unavailable or the
    // key holds something other than a list of texts; an absent key is an
    // empty, readable list.
    struct ListRead {
        bool readable = false;
        QStringList items;
    };
    // Reads the stored queue. A queue that could not be read is never written
    // back: its partial copy in memory would replace what is still on disk.
    QCoro::Task<ListRead> readQueue(StoredQueue which);

    // The queue changed: a write starts now, or as soon as the running one ends.
    void changed(StoredQueue which);
    // Writes `which` and every pending change now; true once all of them are
    // on disk (false when one of them may not be written or the write failed).
    QCoro::Task<bool> writeNow(StoredQueue which);
    // Writes every pending change now and waits for every write asked for
    // before; the application's exit awaits this.
    QCoro::Task<bool> flush();
    // Writes running, or changes waiting for the running write to end.
    [[nodiscard]] bool writePending() const;
    [[nodiscard]] int backgroundWrites() const { return _backgroundWrites; }

    QCoro::Task<std::optional<QString>> getString(QString key);
    QCoro::Task<bool> setString(QString key, QString value);
    // The install id the gateway assigned ("gw_install_id"); empty while none.
    QCoro::Task<QString> installId();

    // True only when the 32-bit value reads 1; every error reads as absent.
    QCoro::Task<bool> registryFlagSet(QString keyPath, QString valueName);
    QCoro::Task<bool> setRegistryFlag(QString keyPath, QString valueName);

private:
    struct Snapshot;

    [[nodiscard]] Snapshot take(unsigned mask);
    QCoro::Task<bool> write(unsigned mask);
    void writeIfIdle();
    void writeInBackground();

    QThreadPool _io;
    std::shared_ptr<PreferencesStore> _prefs;
    std::shared_ptr<Registry> _registry;
    const GeneralQueue &_general;
    const EventOutbox &_retention;
    const EventOutbox &_direct;
    unsigned _writable = 0;  // the queues whose stored list was read
    unsigned _dirty = 0;     // changed and not yet handed to a write
    int _backgroundWrites = 0;
    // Writes still awaited when the store goes away touch nothing of it.
    Lifetime _lifetime;
};
