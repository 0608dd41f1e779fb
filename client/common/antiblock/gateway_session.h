#pragma once

#include "common/antiblock/gw_error.h"

#include <QByteArray>
#include <QString>

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class PreferencesStore;
class SecureStorage;

// What a sign-in grants: the account, its two keys as the gateway sent them
// (base64), the e-mail address and whether it is a guest account.
struct SessionGrant {
    qint64 uid = 0;
    QString aesKeyBase64;
    QString hmacSecretBase64;
    QString email;
    bool isGuest = false;

    // The grant of a sign-in answer's data: none unless "uid" is a number above
    // 0 and "aes_key" and "hmac_secret" are texts that decode as base64.
    [[nodiscard]] static std::optional<SessionGrant> fromSignIn(const nlohmann::ordered_json &data, bool isGuest);
};

// How the session changed, for the parts that keep state per account.
enum class SessionChange {
    started,  // a new session is about to be held
    ended,    // the session ended: a sign-out, or a sign-in that could not be stored
    bound,    // the guest account got an e-mail address; user id and keys stay
};

// The session and keys of the gateway client: who is signed in with which two
// session keys, the install id and the device name, and where they are kept
// (the user id, e-mail and guest flag in the preferences, the keys in the
// secure storage).
class GatewaySession {
public:
    using ChangeFn = std::function<void(SessionChange)>;

    // `onChange` is told of every change, before the new state is held.
    GatewaySession(PreferencesStore &prefs, SecureStorage &secrets, ChangeFn onChange = {});

    // Reads the stored session; derives and stores the install id on first
    // start. A partly stored session counts as none and is removed. Fails when
    // the secure storage cannot be read (no session is held then).
    QCoro::Task<GwOutcome<GwVoid>> load();
    // Holds the granted session and stores it. When storing fails nothing stays
    // held or stored, and the store's error is answered.
    QCoro::Task<std::optional<QString>> begin(SessionGrant grant);
    // Ends the session; the install id stays.
    QCoro::Task<void> end();
    // The guest account now has an e-mail address and is no guest any more.
    void bind(const QString &email);

    // A user id of 1 or more and both keys.
    [[nodiscard]] bool active() const { return _uid >= 1 && _aesKey && _hmacSecret; }
    // The stored guest flag (false when none is stored).
    [[nodiscard]] bool isGuest() const;
    [[nodiscard]] qint64 uid() const { return _uid; }
    [[nodiscard]] const QString &email() const { return _email; }
    [[nodiscard]] const QString &installId() const { return _installId; }
    [[nodiscard]] const std::optional<QByteArray> &aesKey() const { return _aesKey; }
    [[nodiscard]] const std::optional<QByteArray> &hmacSecret() const { return _hmacSecret; }

    // "signature_uid", "signature_version" and "signature" of a retention
    // event; none without a user id, a session secret or an install id.
    [[nodiscard]] std::optional<nlohmann::ordered_json>
    signRetentionEvent(const QString &activityDate, const QString &eventId, const QString &eventType) const;

    // The install id of this computer: derived from its stable machine id, or
    // random when there is none.
    [[nodiscard]] QString deriveInstallId() const;
    // The host name, or "windows" when it is empty or localhost.
    [[nodiscard]] static QString deviceName();

    // Reads the machine's stable id; unset reads /etc/machine-id.
    std::function<std::optional<QString>()> machineIdReader;

private:
    void notify(SessionChange change) const;
    void clear();
    QCoro::Task<void> removeStored();

    PreferencesStore &_prefs;
    SecureStorage &_secrets;
    ChangeFn _onChange;
    qint64 _uid = 0;
    std::optional<QByteArray> _aesKey;
    std::optional<QByteArray> _hmacSecret;
    QString _email;
    QString _installId;
};
