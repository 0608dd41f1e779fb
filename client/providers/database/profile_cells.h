#pragma once

// The application-wide lists of profiles and scripts, fed by watched queries.
// An operation changes the cell at once and writes the table without
// waiting; when the write lands, the query sends the stored list back and the
// cell takes it over. A list equal to the one held wakes nobody.

#include "database/watched_query.h"
#include "models/profile/profile.h"
#include "models/script.h"
#include "providers/cells/async_cell.h"
#include "providers/cells/state_cell.h"

#include <QList>

#include <functional>
#include <memory>

class Profiles {
public:
    static constexpr const char *name = "profilesProvider";

    explicit Profiles(Database &db);
    Profiles(const Profiles &) = delete;
    Profiles &operator=(const Profiles &) = delete;

    [[nodiscard]] QList<Profile> value() const { return _state.value(); }
    [[nodiscard]] StateCell<QList<Profile>> &cell() { return _state; }

    // New or changed profile: replaced in place or appended, its label made
    // unique, then written as a whole row.
    void put(const Profile &profile);
    // Replaces the profile of that id by change(profile); no label check.
    // Nothing happens for an unknown id.
    void updateProfile(qint64 id, const std::function<Profile(const Profile &)> &change);
    // The user's new order: every profile not already at its index is
    // written with `order` = its index, all in one batch.
    void reorder(const QList<Profile> &profiles);
    // The table holds exactly this list, ordered by position (start-up load).
    void setAndReorder(const QList<Profile> &profiles);
    void del(qint64 id);

private:
    // Writes the row without waiting. While a write of this cell is under
    // way, the query's answers are not taken over: one computed before that
    // write would bring back the list without the change the cell already
    // shows, and a read-modify-write on it would store that loss. The answer
    // after the last write lands settles the cell.
    template <class T>
    void track(QFuture<Result<T>> write, QString what);

    Database &_db;
    StateCell<QList<Profile>> _state;
    std::shared_ptr<int> _pendingWrites = std::make_shared<int>(0);
    WatchedQuery<QList<Profile>> _stream;
};

class Scripts {
public:
    static constexpr const char *name = "scriptsProvider";

    explicit Scripts(Database &db);
    Scripts(const Scripts &) = delete;
    Scripts &operator=(const Scripts &) = delete;

    [[nodiscard]] AsyncValue<QList<Script>> state() const { return _state.state(); }
    [[nodiscard]] AsyncCell<QList<Script>> &cell() { return _state; }

private:
    AsyncCell<QList<Script>> _state;
    WatchedQuery<QList<Script>> _stream;
};
