#pragma once

#include <QCoroTask>

#include <functional>

class AppController;
class Database;
class Preferences;

namespace StoreControllerExt {
// Saves the settings 600 ms after the last call, as they are then.
void savePreferencesDebounce(AppController &c);

// Wipes every setting (the WebDAV password in secure storage with them), the
// database and every other file the client keeps in its home (removeUserFiles),
// then runs `handleExit` (with the exit overlay). The files go without the
// engine, which may be down; no settings save runs after the wipe, not even the
// exit's. The exit is reached whatever fails on the way.
QCoro::Task<> handleClear(AppController &c, Preferences &preferences, Database &database,
                          std::function<void()> handleExit);
}  // namespace StoreControllerExt
