/*
 * Keeps the signed-in user's id, keys and email in memory and mirrors them to disk: the keys in
 * secure storage, the rest in preferences. A sign-in answer is checked into a SessionGrant, which
 * begin() takes over; load() restores it at the next start and end() removes it. The user id and
 * both keys are set and cleared together, so other code never has to deal with half a session. The
 * install id is separate: it belongs to the device and must be loaded before it is used.
 */
#include "common/antiblock/gateway_session.h"

#include "common/antiblock/crypto.h"
#include "common/antiblock/endpoint.h"
#include "common/antiblock/log.h"
#include "platform/preferences_store.h"
#include "platform/secure_storage.h"

#include <QFile>
#include <QHostInfo>
#include <QRandomGenerator>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

const QString kUid = u"gw_uid"_s;
const QString kAesKey = u"gw_aes_key"_s;
const QString kHmacSecret = u"gw_hmac_secret"_s;
const QString kEmail = u"gw_email"_s;
const QString kIsGuest = u"gw_is_guest"_s;
const QString kInstallId = u"gw_install_id"_s;

// Rejects text with characters outside base64 instead of skipping them. Empty text would decode
// without error to an empty key, so it is refused as well.
std::optional<QByteArray> strictBase64(const QString &text) {
    auto r = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!r || text.isEmpty()) return std::nullopt;
    return *r;
}

// Tries the systemd file and then the D-Bus one; the first that holds something other than white
// space wins. Nullopt makes deriveInstallId() fall back to a random id.
std::optional<QString> readMachineId() {
    for (const char *path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        QFile f(QString::fromLatin1(path));
        if (f.open(QIODevice::ReadOnly))
            if (const QString id = QString::fromLatin1(f.read(256)).trimmed(); !id.isEmpty()) return id;
    }
    return std::nullopt;
}

}  // namespace

// All or nothing: a grant comes out only with a positive user id and two keys that decode. A
// missing email is accepted and stays empty.
std::optional<SessionGrant> SessionGrant::fromSignIn(const nlohmann::ordered_json &data, bool isGuest) {
    if (!data.is_object()) return std::nullopt;
    SessionGrant grant;
    grant.isGuest = isGuest;
    if (const auto it = data.find("uid"); it != data.end() && it->is_number()) {
        const double d = it->get<double>();
        // Below 9e15 a double still holds every whole number exactly, and the cast stays within
        // qint64. 42.9 becomes 42; an infinite or larger value becomes 0, which the check below
        // refuses.
        grant.uid = std::isfinite(d) && std::fabs(d) < 9e15 ? qint64(std::trunc(d)) : 0;
    }
    const auto aes = data.find("aes_key");
    const auto hmac = data.find("hmac_secret");
    if (grant.uid <= 0 || aes == data.end() || !aes->is_string() || hmac == data.end() || !hmac->is_string())
        return std::nullopt;
    grant.aesKeyBase64 = QString::fromStdString(aes->get<std::string>());
    grant.hmacSecretBase64 = QString::fromStdString(hmac->get<std::string>());
    // Decoded here only as a test. The grant keeps the base64 text, because that is the form
    // begin() writes to the store.
    if (!strictBase64(grant.aesKeyBase64) || !strictBase64(grant.hmacSecretBase64)) return std::nullopt;
    if (const auto email = data.find("email"); email != data.end() && !email->is_null()) grant.email = jsonText(*email);
    return grant;
}

GatewaySession::GatewaySession(PreferencesStore &prefs, SecureStorage &secrets, ChangeFn onChange)
    : _prefs(prefs), _secrets(secrets), _onChange(std::move(onChange)) {}

// Read from preferences at each call, not held in memory, so it follows the stored flag and not
// clear().
bool GatewaySession::isGuest() const { return _prefs.getBool(kIsGuest).value_or(false); }

// begin(), end() and bind() call this before they change the fields, so a listener still sees the
// state that is about to be replaced.
void GatewaySession::notify(SessionChange change) const {
    if (_onChange) _onChange(change);
}

// Touches memory only and leaves the install id, which outlasts the user's session.
void GatewaySession::clear() {
    _uid = 0;
    _aesKey.reset();
    _hmacSecret.reset();
    _email.clear();
}

// The user id goes first: if the removal is cut short, the next load() finds no id and ignores any
// keys left behind. The install id is kept, so the device stays the same across sign-ins.
QCoro::Task<void> GatewaySession::removeStored() {
    (void)_prefs.remove(kUid);
    auto removeAes = _secrets.remove(kAesKey);
    co_await removeAes;
    auto removeHmac = _secrets.remove(kHmacSecret);
    co_await removeHmac;
    (void)_prefs.remove(kIsGuest);
    (void)_prefs.remove(kEmail);
}

QCoro::Task<GwOutcome<GwVoid>> GatewaySession::load() {
    const qint64 uid = _prefs.getInt(kUid).value_or(0);
    _email = _prefs.getString(kEmail).value_or(QString());
    _installId = _prefs.getString(kInstallId).value_or(QString());
    std::optional<GwError> failed;
    // Without a stored user id the secure storage is not read at all.
    if (uid > 0) {
        auto readAes = _secrets.read(kAesKey);
        const SecureResult aes = co_await readAes;
        auto readHmac = _secrets.read(kHmacSecret);
        const SecureResult hmac = co_await readHmac;
        if (aes.status == SecureResult::Status::unusable || hmac.status == SecureResult::Status::unusable) {
            // The keys may well be there; the store cannot say. No half session in
            // memory, nothing removed: a later start may read them again.
            failed = GwError::platform(GwError::Kind::os, u"secure storage unusable: "_s + aes.error + hmac.error);
        } else {
            // A key that is missing or does not decode counts as an incomplete session and is
            // removed below, unlike the unusable store above, where everything is left in place.
            const auto aesKey = aes.ok() ? strictBase64(aes.value) : std::nullopt;
            const auto hmacKey = hmac.ok() ? strictBase64(hmac.value) : std::nullopt;
            if (aesKey && hmacKey) {
                _uid = uid;
                _aesKey = aesKey;
                _hmacSecret = hmacKey;
            } else {
                // A user id without both keys would sign nothing and fail every
                // signed call for ever: start without a session instead.
                gwLog(u"stored session incomplete; starting signed out"_s);
                auto removal = removeStored();
                co_await removal;
                _email.clear();
            }
        }
    }
    // Without a session the email is what preferences still hold: it survives when the keys could
    // not be read, and is gone once removeStored() has dropped it.
    if (_uid == 0) _email = _prefs.getString(kEmail).value_or(QString());
    // Derived once and then reused from preferences. This must run even if the keys could not be
    // read, as requests carry the install id with or without a session; that is why the error is
    // returned only afterwards.
    if (_installId.isEmpty()) {
        _installId = deriveInstallId();
        (void)_prefs.setString(kInstallId, _installId);
    }
    if (failed) co_return *failed;
    co_return GwVoid{};
}

// Nullopt means success; a string is the reason for failure. The grant is checked before anything
// changes, so an unusable one leaves the current session as it was.
QCoro::Task<std::optional<QString>> GatewaySession::begin(SessionGrant grant) {
    const auto aes = strictBase64(grant.aesKeyBase64);
    const auto hmac = strictBase64(grant.hmacSecretBase64);
    if (grant.uid <= 0 || !aes || !hmac) co_return u"not a usable session"_s;

    notify(SessionChange::started);
    // Memory is filled before the first co_await, so the new session can already sign calls while
    // the store is still being written.
    _uid = grant.uid;
    _aesKey = aes;
    _hmacSecret = hmac;
    _email = grant.email;

    QString storeError;
    // The first failing write sets storeError, which skips the writes after it and leads to the
    // rollback at the end.
    if (!_prefs.setInt(kUid, grant.uid)) storeError = u"preferences store unavailable"_s;
    if (storeError.isEmpty()) {
        auto write = _secrets.write(kAesKey, grant.aesKeyBase64);
        const SecureResult r = co_await write;
        if (!r.ok()) storeError = r.error;
    }
    if (storeError.isEmpty()) {
        auto write = _secrets.write(kHmacSecret, grant.hmacSecretBase64);
        const SecureResult r = co_await write;
        if (!r.ok()) storeError = r.error;
    }
    if (storeError.isEmpty() && (!_prefs.setString(kEmail, _email) || !_prefs.setBool(kIsGuest, grant.isGuest)))
        storeError = u"preferences store unavailable"_s;
    if (storeError.isEmpty()) co_return std::nullopt;

    notify(SessionChange::ended);
    clear();
    // What was written is taken back, so the next start does not find half a session.
    auto removal = removeStored();
    co_await removal;
    co_return storeError;
}

// Memory is cleared before the stored values are removed, so a signed call begun during the
// removal already finds no key.
QCoro::Task<void> GatewaySession::end() {
    notify(SessionChange::ended);
    clear();
    auto removal = removeStored();
    co_await removal;
}

// Turns a guest session into an account session in place: user id and keys stay, only the email
// and the guest flag change.
void GatewaySession::bind(const QString &email) {
    notify(SessionChange::bound);
    _email = email;
    (void)_prefs.setString(kEmail, email);
    (void)_prefs.setBool(kIsGuest, false);
}

std::optional<nlohmann::ordered_json> GatewaySession::signRetentionEvent(const QString &activityDate,
                                                                         const QString &eventId,
                                                                         const QString &eventType) const {
    if (_uid <= 0 || !_hmacSecret || _installId.isEmpty()) return std::nullopt;
    // The signature covers these six lines in exactly this order. The event id comes first and the
    // date fourth, although the date is the first parameter, so the two orders must not be mixed
    // up.
    const QString canonical =
        QStringList{u"retention-v1"_s, eventId, eventType, activityDate, _installId, QString::number(_uid)}.join(u'\n');
    nlohmann::ordered_json m;
    m["signature_uid"] = _uid;
    m["signature_version"] = 1;
    m["signature"] = GatewayCrypto::hmacHex(*_hmacSecret, canonical.toUtf8()).toStdString();
    return m;
}

QString GatewaySession::deriveInstallId() const {
    const auto id = machineIdReader ? machineIdReader() : readMachineId();
    // The machine id enters only as a prefixed hash, so the install id does not show it, and the
    // same machine gets the same id again after its preferences are lost. The 64 hex digits are
    // cut to 32.
    if (id && !id->isEmpty()) return GatewayCrypto::sha256Hex((u"pelko-install:"_s + *id).toUtf8()).left(32);
    QByteArray raw(16, '\0');
    // Four 32-bit words fill the 16 bytes, giving 32 hex digits, the same length as the derived
    // id. A random id lasts only as long as its stored copy.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(raw.data()), 4);
    return QString::fromLatin1(raw.toHex());
}

QString GatewaySession::deviceName() {
    const QString name = QHostInfo::localHostName();
    // An empty name or "localhost", in upper or lower case, would not tell one device from
    // another, so a fixed label is used.
    if (name.isEmpty() || name.compare(u"localhost"_s, Qt::CaseInsensitive) == 0) return u"windows"_s;
    return name;
}
