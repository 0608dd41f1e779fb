#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace pelko::helper {

// An open connection that can be asked to go.
class Evictable {
public:
    virtual ~Evictable() = default;
    // Closes the connection soon, from any thread.
    virtual void evict() = 0;
};

// The server's open connections and which of them wait for a request: a
// connection that waits is the cheapest to lose, since its peer has not asked
// anything yet (or only part of it), and the one that has waited longest is
// the likeliest to be one of many opened to starve the server.
class SessionTable {
public:
    explicit SessionTable(std::size_t capacity) : _capacity(capacity) {}

    // Registers a new connection. At capacity, the one that has waited longest
    // for its request is told to go and the new one takes its place; when none
    // waits, false, and nothing is registered.
    [[nodiscard]] bool admit(const std::shared_ptr<Evictable> &session);
    // The connection now waits for its next request, or is handling one.
    void waiting(const Evictable *session);
    void busy(const Evictable *session);
    // The connection is gone.
    void remove(const Evictable *session);

    // More than half the capacity is open: waits for requests should be short.
    [[nodiscard]] bool underPressure() const;
    [[nodiscard]] std::size_t open() const;

private:
    struct Entry {
        std::weak_ptr<Evictable> session;
        std::optional<std::chrono::steady_clock::time_point> waitingSince;
        bool leaving = false;
    };
    [[nodiscard]] std::size_t staying() const { return _entries.size() - _leaving; }

    const std::size_t _capacity;
    mutable std::mutex _mutex;
    std::unordered_map<const Evictable *, Entry> _entries;
    std::size_t _leaving = 0;
};

}  // namespace pelko::helper
