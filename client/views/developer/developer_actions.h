#pragma once

// What the developer page starts beyond the settings it switches, and the
// controller's side of it: a forced crash of the engine, clearing all data
// (then the client ends) and pruning files nothing refers to. Each runs on
// by itself; the page waits for none.

#include <QCoroTask>

#include <functional>

class AppController;
class Database;
class Preferences;

class DeveloperActions {
public:
    virtual ~DeveloperActions() = default;
    virtual void crashCore() = 0;
    virtual void clearData() = 0;
    // A failure is logged.
    virtual void pruneCache() = 0;
};

class ControllerDeveloperActions final : public DeveloperActions {
public:
    // `forgetSecrets` empties the keyring of the account's secrets when all
    // data is cleared (see StoreControllerExt::handleClear).
    ControllerDeveloperActions(AppController &c, Database &database, Preferences &preferences,
                               std::function<QCoro::Task<>()> forgetSecrets)
        : _c(c), _database(database), _preferences(preferences), _forgetSecrets(std::move(forgetSecrets)) {}

    void crashCore() override;
    void clearData() override;
    void pruneCache() override;

private:
    AppController &_c;
    Database &_database;
    Preferences &_preferences;
    std::function<QCoro::Task<>()> _forgetSecrets;
};
