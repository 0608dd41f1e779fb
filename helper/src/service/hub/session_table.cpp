/*
 * Keeps the server's open connections within a capacity by telling the longest-waiting one to go
 * when a new one comes. An evicted entry stays in the table, marked as leaving, until remove() is
 * called for it, and staying() leaves it out of the count. One mutex guards the entries and the
 * leaving counter, which must change together.
 */
#include "service/hub/session_table.h"

namespace pelko::helper {

bool SessionTable::admit(const std::shared_ptr<Evictable> &session) {
    std::shared_ptr<Evictable> evicted;
    {
        const std::lock_guard lock(_mutex);
        if (staying() >= _capacity) {
            // Connections told to go count until they are gone: a peer that
            // outruns the closing cannot grow the table without bound.
            if (_entries.size() >= 2 * _capacity) return false;
            Entry *oldest = nullptr;
            for (auto &[key, entry] : _entries) {
                if (entry.leaving || !entry.waitingSince) continue;
                if (!oldest || *entry.waitingSince < *oldest->waitingSince) oldest = &entry;
            }
            if (!oldest) return false;
            oldest->leaving = true;
            ++_leaving;
            evicted = oldest->session.lock();
        }
        _entries.emplace(session.get(), Entry{session, std::nullopt, false});
    }
    // Called after the lock is released, since an evict() that led to remove() on this thread
    // would otherwise lock the same mutex twice.
    if (evicted) evicted->evict();
    return true;
}

void SessionTable::waiting(const Evictable *session) {
    const std::lock_guard lock(_mutex);
    // A repeated call keeps the first time, so the connection does not lose its place as the
    // oldest.
    if (const auto it = _entries.find(session); it != _entries.end() && !it->second.waitingSince)
        it->second.waitingSince = std::chrono::steady_clock::now();
}

void SessionTable::busy(const Evictable *session) {
    const std::lock_guard lock(_mutex);
    if (const auto it = _entries.find(session); it != _entries.end()) it->second.waitingSince.reset();
}

void SessionTable::remove(const Evictable *session) {
    const std::lock_guard lock(_mutex);
    const auto it = _entries.find(session);
    if (it == _entries.end()) return;
    if (it->second.leaving) --_leaving;
    _entries.erase(it);
}

bool SessionTable::underPressure() const {
    const std::lock_guard lock(_mutex);
    // With a capacity of 100, 51 staying connections are pressure and 50 are not.
    return 2 * staying() > _capacity;
}

std::size_t SessionTable::open() const {
    const std::lock_guard lock(_mutex);
    return _entries.size();
}

}  // namespace pelko::helper
