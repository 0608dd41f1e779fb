#pragma once

// A query delivered as a stream of whole results: once when it starts, and
// again after every committed write of the database that touches one of its
// tables. Writes that land while a run is under way give one more run after
// it, so results never arrive out of order. Results arrive on the thread that
// owns the database; destroying the watch stops them.

#include "database/database.h"

#include <QFuture>
#include <QPointer>

#include <functional>
#include <memory>

template <class T>
class WatchedQuery {
public:
    using Fetch = std::function<T(SQLite::Database &)>;
    using Listener = std::function<void(const Result<T> &)>;

    WatchedQuery(Database &db, DbTables tables, Fetch fetch, Listener listener) : _state(std::make_shared<State>()) {
        _state->db = &db;
        _state->fetch = std::move(fetch);
        _state->listener = std::move(listener);
        std::weak_ptr<State> weak = _state;
        _connection = QObject::connect(&db, &Database::tablesChanged, &db, [weak, tables](DbTables changed) {
            if (!(changed & tables)) return;
            if (auto s = weak.lock()) rerun(s);
        });
        rerun(_state);
    }
    ~WatchedQuery() { QObject::disconnect(_connection); }
    WatchedQuery(const WatchedQuery &) = delete;
    WatchedQuery &operator=(const WatchedQuery &) = delete;

private:
    struct State {
        QPointer<Database> db;
        Fetch fetch;
        Listener listener;
        bool running = false;
        bool dirty = false;
    };

    static void rerun(const std::shared_ptr<State> &s) {
        if (s->running) {
            s->dirty = true;
            return;
        }
        if (s->db.isNull()) return;
        s->running = true;
        std::weak_ptr<State> weak = s;
        s->db->template read<T>(s->fetch).then(s->db.data(), [weak](const Result<T> &result) {
            auto state = weak.lock();
            if (!state) return;
            state->running = false;
            const bool again = std::exchange(state->dirty, false);
            state->listener(result);  // may drop the watch; `state` keeps it alive
            if (again) rerun(state);
        });
    }

    std::shared_ptr<State> _state;
    QMetaObject::Connection _connection;
};
