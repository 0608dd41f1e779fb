#pragma once

#include <QCoroTask>

#include <functional>

class AppController;
class Database;
class Preferences;

namespace StoreControllerExt {
// Saves the settings 600 ms after the last call, as they are then.
void savePreferencesDebounce(AppController &c);

// Wipes every secret in the keyring (`forgetSecrets`: the session's keys as a
// sign-out removes them and whatever else the account keeps there; the WebDAV
// password goes with the settings), every setting, the database and every
// other file the client keeps in its home (removeUserFiles), then runs
// `handleExit` (with the exit overlay). The files go without the engine, which
// may be down; no settings save runs after the wipe, not even the exit's. The
// exit is reached whatever fails on the way.
QCoro::Task<> handleClear(AppController &c, Preferences &preferences, Database &database,
                          std::function<QCoro::Task<>()> forgetSecrets, std::function<void()> handleExit);
}  // namespace StoreControllerExt
