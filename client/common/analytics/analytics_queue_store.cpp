/*
 * Moves the in-memory analytics queues to the preferences store and back over a one-thread pool,
 * with single preference values and registry flags taking the same route. changed() marks a queue
 * dirty and starts a background write if none is running; take() copies the queues on the calling
 * side, and the pool thread encodes and stores that copy. Two bit masks steer this: _writable, set
 * by a successful readQueue(), decides what may be written, and _dirty holds what no write has
 * picked up yet. A queue must therefore be read successfully before changed() or writeNow() can
 * store it.
 */
#include "common/analytics/analytics_queue_store.h"

#include "common/analytics/analytics_queues.h"
#include "common/detached_task.h"
#include "common/task/worker.h"
#include "platform/preferences_store.h"
#include "platform/registry.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

using namespace Qt::StringLiterals;
using pelko::task::runOn;
using pelko::task::workerJob;

namespace {

QString keyOf(StoredQueue which) {
    switch (which) {
    case StoredQueue::general:
        return u"amp_queue_v1"_s;
    case StoredQueue::retention:
        return u"retention_outbox_v2"_s;
    case StoredQueue::direct:
        break;
    }
    return u"amp_direct_retention_outbox_v2"_s;
}

// The enumerators are 1, 2 and 4, so each queue owns one bit: general and direct together make 1 |
// 4 = 5.
constexpr unsigned bit(StoredQueue which) { return unsigned(which); }

}  // namespace

// What one write puts on disk: lists already in their stored form, and
// outbox items the write thread encodes.
struct AnalyticsQueueStore::Snapshot {
    std::vector<std::pair<QString, QStringList>> texts;
    std::vector<std::pair<QString, std::vector<Json>>> items;

    [[nodiscard]] bool empty() const { return texts.empty() && items.empty(); }

    // Runs on the write thread.
    bool writeTo(PreferencesStore &prefs) {
        // Nothing to write counts as success without touching the store, as when flush() finds no
        // dirty queue.
        if (empty()) return true;
        for (auto &[key, list] : items) {
            QStringList encoded;
            encoded.reserve(qsizetype(list.size()));
            for (const Json &item : list) encoded.append(pelko::json::dumpText(item));
            // The encoded outboxes join the ready-made texts, so a single store call carries all
            // queues of this write.
            texts.emplace_back(key, std::move(encoded));
        }
        return prefs.setStringLists(texts);
    }
};

AnalyticsQueueStore::AnalyticsQueueStore(std::shared_ptr<PreferencesStore> prefs, std::shared_ptr<Registry> registry,
                                         const GeneralQueue &general, const EventOutbox &retention,
                                         const EventOutbox &direct)
    : _prefs(std::move(prefs)), _registry(std::move(registry)), _general(general), _retention(retention),
      _direct(direct) {
    _io.setMaxThreadCount(1);
    // A negative expiry keeps the thread alive while idle instead of ending it after a timeout.
    _io.setExpiryTimeout(-1);
}

AnalyticsQueueStore::~AnalyticsQueueStore() {
    // take() reads the queues through references, so they must outlive this store. The job owns
    // its snapshot and a share of the preferences store, and waitForDone() holds the destructor
    // until it has run.
    if (const unsigned pending = _dirty & _writable) {
        (void)QtConcurrent::run(
            &_io, workerJob([prefs = _prefs, snapshot = take(pending)]() mutable { return snapshot.writeTo(*prefs); }));
    }
    _io.waitForDone();
}

QCoro::Task<AnalyticsQueueStore::ListRead> AnalyticsQueueStore::readQueue(StoredQueue which) {
    auto job = runOn(_io, [p = _prefs, key = keyOf(which)] {
        ListRead r;
        if (!p->available()) return r;
        if (!p->contains(key)) {
            r.readable = true;
            return r;
        }
        auto items = p->getStringList(key);
        if (!items) return r;
        r.readable = true;
        r.items = std::move(*items);
        return r;
    });
    ListRead read = co_await std::move(job);
    // The bit is never cleared again, so one successful read permits writes for the rest of the
    // store's life.
    if (read.readable) _writable |= bit(which);
    co_return read;
}

AnalyticsQueueStore::Snapshot AnalyticsQueueStore::take(unsigned mask) {
    Snapshot s;
    if (mask & bit(StoredQueue::general)) s.texts.emplace_back(keyOf(StoredQueue::general), _general.texts());
    if (mask & bit(StoredQueue::retention)) s.items.emplace_back(keyOf(StoredQueue::retention), _retention.items());
    if (mask & bit(StoredQueue::direct)) s.items.emplace_back(keyOf(StoredQueue::direct), _direct.items());
    return s;
}

void AnalyticsQueueStore::changed(StoredQueue which) {
    // A change to an unread queue leaves no mark: with only general readable, retention gives 2 &
    // 1 = 0.
    _dirty |= bit(which) & _writable;
    writeIfIdle();
}

void AnalyticsQueueStore::writeIfIdle() {
    if (_dirty != 0 && _backgroundWrites == 0) writeInBackground();
}

void AnalyticsQueueStore::writeInBackground() {
    // The store and the token are parameters, not captures: parameters live in the coroutine
    // frame, while captures would vanish with the temporary lambda at the first suspension.
    runDetached([](AnalyticsQueueStore &self, Lifetime::Token life) -> QCoro::Task<> {
        ++self._backgroundWrites;
        bool written = false;
        try {
            // Mask 0 names no queue of its own; write() adds whatever is dirty.
            written = co_await self.write(0);
        } catch (...) {
            if (!life.ended()) --self._backgroundWrites;
            throw;
        }
        if (life.ended()) co_return;
        // Lowered before writeIfIdle(), which starts a write only when the count is zero.
        --self._backgroundWrites;
        // A failed write stays marked and goes out with the next change or flush.
        if (written) self.writeIfIdle();
    }(*this, _lifetime.token()));
}

QCoro::Task<bool> AnalyticsQueueStore::write(unsigned mask) {
    // Clearing the marks as the snapshot is taken lets changes made during the write mark
    // themselves afresh. writeNow(retention) with general dirty gives 2 | 1 = 3, so both go out
    // together.
    mask |= std::exchange(_dirty, 0u);
    const unsigned writable = mask & _writable;
    auto job = runOn(_io, [prefs = _prefs, snapshot = take(writable)]() mutable { return snapshot.writeTo(*prefs); });
    // Fetched before the await, because _lifetime itself may be gone afterwards.
    const Lifetime::Token life = _lifetime.token();
    const bool written = co_await std::move(job);
    if (life.ended()) co_return written;
    if (!written) _dirty |= writable;
    // With mask 3 but only general writable, general is stored and the result is still false.
    co_return written &&writable == mask;
}

QCoro::Task<bool> AnalyticsQueueStore::writeNow(StoredQueue which) { co_return co_await write(bit(which)); }

QCoro::Task<bool> AnalyticsQueueStore::flush() { co_return co_await write(0); }

bool AnalyticsQueueStore::writePending() const { return _dirty != 0 || _backgroundWrites > 0; }

QCoro::Task<std::optional<QString>> AnalyticsQueueStore::getString(QString key) {
    auto job = runOn(_io, [p = _prefs, key] { return p->getString(key); });
    co_return co_await std::move(job);
}

QCoro::Task<bool> AnalyticsQueueStore::setString(QString key, QString value) {
    auto job = runOn(_io, [p = _prefs, key, value] { return p->setString(key, value); });
    co_return co_await std::move(job);
}

QCoro::Task<QString> AnalyticsQueueStore::installId() {
    auto read = getString(u"gw_install_id"_s);
    co_return (co_await read).value_or(QString());
}

QCoro::Task<bool> AnalyticsQueueStore::registryFlagSet(QString keyPath, QString valueName) {
    auto job = runOn(_io, [r = _registry, keyPath, valueName] {
        // Without a registry the flag reads as unset, just like a failed read.
        if (!r) return false;
        const auto v = r->readDword(keyPath, valueName);
        return v.ok() && v.value() == 1;
    });
    co_return co_await std::move(job);
}

QCoro::Task<bool> AnalyticsQueueStore::setRegistryFlag(QString keyPath, QString valueName) {
    auto job = runOn(
        _io, [r = _registry, keyPath, valueName] { return r && r->writeDword(keyPath, valueName, 1).isSuccess(); });
    co_return co_await std::move(job);
}
