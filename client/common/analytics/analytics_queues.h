#pragma once

#include "common/json.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <deque>
#include <optional>
#include <vector>

// The general queue of ordinary and diagnostic events, oldest first, capped.
// Each event has an identity of its own in this process (so a finished request
// removes exactly the events it carried) and keeps its stored form beside it,
// so writing the queue out takes no serialisation of what has not changed.
class GeneralQueue final {
public:
    static constexpr std::size_t kCap = 500;

    struct Entry {
        quint64 seq = 0;
        Json event;
        QString text;  // the event's JSON text, as stored
    };

    [[nodiscard]] std::size_t size() const { return _entries.size(); }
    [[nodiscard]] bool empty() const { return _entries.empty(); }
    [[nodiscard]] const std::deque<Entry> &entries() const { return _entries; }

    // Appends and drops the oldest beyond the cap.
    void append(Json event);
    // Stored texts that do not decode to an object are skipped.
    void load(const QStringList &texts);
    [[nodiscard]] bool containsDiagnostic(const QString &eventType, const QString &dedupKey) const;
    // The identities of the first `n` events.
    [[nodiscard]] std::vector<quint64> head(std::size_t n) const;
    void remove(const std::vector<quint64> &seqs);
    // Gives the event a new "insert_id" (its stored form follows); false when
    // it had that id already or is gone.
    bool setInsertId(quint64 seq, const QString &insertId);
    [[nodiscard]] QStringList texts() const;

private:
    std::deque<Entry> _entries;  // a full queue drops its oldest at every append
    quint64 _nextSeq = 1;
};

// A persisted outbox of items {"event": {"event_id", …}, …}, one per event id
// (the first copy wins), optionally capped with the oldest dropped first.
class EventOutbox final {
public:
    explicit EventOutbox(std::optional<std::size_t> cap = std::nullopt) : _cap(cap) {}

    [[nodiscard]] std::size_t size() const { return _items.size(); }
    [[nodiscard]] bool empty() const { return _items.empty(); }
    [[nodiscard]] const std::vector<Json> &items() const { return _items; }
    [[nodiscard]] std::vector<Json> &items() { return _items; }
    [[nodiscard]] bool contains(const QString &eventId) const { return _ids.contains(eventId); }

    // False when the item has no event id or its id is already queued.
    bool append(Json item);
    // Stored texts without an object or an event id are skipped; the cap
    // applies from the next append on.
    void load(const QStringList &texts);
    // Removes the items the predicate picks and forgets their ids.
    template <class Pred>
    void removeIf(Pred pred) {
        std::erase_if(_items, [&](const Json &item) {
            if (!pred(item)) return false;
            _ids.remove(eventIdOf(item));
            return true;
        });
    }

    [[nodiscard]] static QString eventIdOf(const Json &item);

private:
    bool insert(Json item, bool capped);

    std::optional<std::size_t> _cap;
    std::vector<Json> _items;
    QSet<QString> _ids;
};
