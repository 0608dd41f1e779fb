/*
 * Shows profile edits in a cell at once and stores them afterwards. An edit sets the new list,
 * then hands its write to track(), which counts it until it ends. While that count is above zero,
 * lists from the watched query are ignored; at zero they replace what the cell holds. Scripts
 * makes no edits and takes each query answer as it comes.
 */
#include "providers/database/profile_cells.h"

#include "database/profiles_dao.h"
#include "database/rows.h"
#include "database/scripts_dao.h"
#include "providers/database/write_log.h"

Profiles::Profiles(Database &db)
    : _db(db), _stream(
                   db, DbTable::profiles, [](SQLite::Database &c) { return ProfilesDao::all(c); },
                   [this](const Result<QList<Profile>> &r) {
                       // Before a first list, or after a failure, the cell keeps what it holds.
                       if (r.isError()) DbCellLog::failed(QStringLiteral("profiles query"), r.message);
                       else if (*_pendingWrites == 0) _state.set(*r);
                   }) {}

template <class T>
void Profiles::track(QFuture<Result<T>> write, QString what) {
    // With two quick writes the count goes 2, 1, 0, and lists that arrive at 2 or 1 are skipped.
    // The continuation shares the counter, so a write may end after this object is gone.
    ++*_pendingWrites;
    // On the database's thread (this one), in order with the query's answers.
    write.then(&_db, [pending = _pendingWrites, what = std::move(what)](const Result<T> &r) {
        --*pending;
        if (r.isError()) DbCellLog::failed(what, r.message);
    });
}

void Profiles::put(const Profile &profile) {
    // The label in `stored` may differ from the one passed in, so `stored` is what gets written.
    const auto [next, stored] = ProfilesExt::copyAndAddProfile(_state.value(), profile);
    _state.set(next);
    track(_db.profilesDao().put(ProfilesCompanionExt::toCompanion(stored)), QStringLiteral("profile put"));
}

void Profiles::updateProfile(qint64 id, const std::function<Profile(const Profile &)> &change) {
    QList<Profile> next = _state.value();
    for (Profile &p : next) {
        if (p.id != id) continue;
        p = change(p);
        const Profile changed = p;
        _state.set(next);
        track(_db.profilesDao().put(ProfilesCompanionExt::toCompanion(changed)), QStringLiteral("profile update"));
        return;
    }
}

void Profiles::reorder(const QList<Profile> &profiles) {
    _state.set(profiles);
    QList<ProfilesCompanion> forms;
    // Compares with the `order` each profile came with: for 0, 2, 1 the first is left out and the
    // others are written as 1 and 2.
    for (qsizetype i = 0; i < profiles.size(); ++i)
        if (profiles.at(i).order != i)
            forms.push_back(ProfilesCompanionExt::toCompanion(profiles.at(i), std::optional<qint64>(i)));
    if (forms.isEmpty()) return;
    track(_db.profilesDao().putAll(forms), QStringLiteral("profiles reorder"));
}

void Profiles::setAndReorder(const QList<Profile> &profiles) {
    _state.set(profiles);
    track(_db.profilesDao().setAll(profiles), QStringLiteral("profiles set"));
}

void Profiles::del(qint64 id) {
    QList<Profile> next = _state.value();
    next.removeIf([id](const Profile &p) { return p.id == id; });
    _state.set(next);
    track(_db.profilesDao().remove(id), QStringLiteral("profile delete"));
}

Scripts::Scripts(Database &db)
    : _stream(
          db, DbTable::scripts, [](SQLite::Database &c) { return ScriptsDao::all(c); },
          [this](const Result<QList<Script>> &r) {
              // A failure reaches the cell's readers here, while Profiles only logs it.
              if (r.isSuccess()) _state.setValue(*r);
              else _state.setError(r.message);
          }) {}
