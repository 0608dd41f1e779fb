#pragma once

// The remembered sign-in: the e-mail and the switch in the preferences, the
// password only in the secure store. An older clear-text copy of the password
// in the preferences is moved to the secure store (when remembering) and
// removed at every start and every save.

#include <QCoroTask>
#include <QString>

#include <optional>

class BootSession;
class PreferencesStore;
class SecureStorage;

struct RememberedLogin {
    QString email;
    QString password;
    friend bool operator==(const RememberedLogin &, const RememberedLogin &) = default;
};

class SavedCredentials {
public:
    SavedCredentials(PreferencesStore &prefs, SecureStorage &secrets) : _prefs(prefs), _secrets(secrets) {}

    // None unless remembering; the clear-text copy is gone afterwards either way.
    QCoro::Task<std::optional<RememberedLogin>> load();
    // After a successful sign-in; failures are logged only (never the values).
    QCoro::Task<> saveQuietly(bool remember, QString email, QString password);
    // Nothing remembered any more: the switch, the e-mail and the password.
    QCoro::Task<> forget();

private:
    PreferencesStore &_prefs;
    SecureStorage &_secrets;
};

// What a clear of all data takes from the keyring beside the WebDAV password
// (the preferences' own): the session's keys, removed as a sign-out removes
// them, and the remembered sign-in.
QCoro::Task<> forgetAccountSecrets(BootSession &session, PreferencesStore &prefs, SecureStorage &secrets);
