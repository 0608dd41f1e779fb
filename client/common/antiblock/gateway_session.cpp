// The session part of GatewayClient: start-up load, sign-in persistence,
// logout, install id and device name.
#include "common/antiblock/gateway_client.h"

#include "common/antiblock/crypto.h"
#include "common/antiblock/gw_codes.h"
#include "common/antiblock/log.h"
#include "platform/preferences_store.h"
#include "platform/secure_storage.h"

#include <QFile>
#include <QHostInfo>
#include <QRandomGenerator>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

const QString kUid = u"gw_uid"_s;
const QString kAesKey = u"gw_aes_key"_s;
const QString kHmacSecret = u"gw_hmac_secret"_s;
const QString kEmail = u"gw_email"_s;
const QString kIsGuest = u"gw_is_guest"_s;
const QString kInstallId = u"gw_install_id"_s;

std::optional<QByteArray> strictBase64(const QString &text) {
    auto r = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!r || text.isEmpty()) return std::nullopt;
    return *r;
}

std::optional<QString> readMachineId() {
    for (const char *path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        QFile f(QString::fromLatin1(path));
        if (f.open(QIODevice::ReadOnly))
            if (const QString id = QString::fromLatin1(f.read(256)).trimmed(); !id.isEmpty()) return id;
    }
    return std::nullopt;
}

nlohmann::ordered_json failure(const QString &message) {
    nlohmann::ordered_json m;
    m["success"] = false;
    m["message"] = message.toStdString();
    return m;
}

}  // namespace

bool GatewayClient::isGuestSession() const { return _prefs.getBool(kIsGuest).value_or(false); }

void GatewayClient::clearSession() {
    _uid = 0;
    _aesKey.reset();
    _hmacSecret.reset();
    _email.clear();
    subscriptionCache.reset();
    subscriptionCachedAtMs = 0;
}

QCoro::Task<void> GatewayClient::removeStoredSession() {
    (void)_prefs.remove(kUid);
    auto removeAes = _secrets.remove(kAesKey);
    co_await removeAes;
    auto removeHmac = _secrets.remove(kHmacSecret);
    co_await removeHmac;
    (void)_prefs.remove(kIsGuest);
    (void)_prefs.remove(kEmail);
}

QCoro::Task<GwOutcome<GwVoid>> GatewayClient::init() {
    _pool.load();
    const qint64 uid = _prefs.getInt(kUid).value_or(0);
    _email = _prefs.getString(kEmail).value_or(QString());
    _installId = _prefs.getString(kInstallId).value_or(QString());
    std::optional<GwError> failed;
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
                auto removal = removeStoredSession();
                co_await removal;
                _email.clear();
            }
        }
    }
    if (_uid == 0) _email = _prefs.getString(kEmail).value_or(QString());
    if (_installId.isEmpty()) {
        _installId = _deriveInstallId();
        (void)_prefs.setString(kInstallId, _installId);
    }
    if (failed) co_return *failed;
    co_return GwVoid{};
}

QCoro::Task<nlohmann::ordered_json> GatewayClient::_persistAuthSuccess(GwResult result, QString failureLabel,
                                                                       QString successMessage, bool isGuest) {
    if (result.code != 0) {
        nlohmann::ordered_json m;
        m["success"] = false;
        m["code"] = result.code;
        m["message"] = (result.msg.isEmpty() ? failureLabel : result.msg).toStdString();
        m["data"] = result.data.value_or(nlohmann::ordered_json());
        co_return m;
    }
    const QString malformed = failureLabel + u": 响应异常"_s;
    if (!result.data || !result.data->is_object()) co_return failure(malformed);
    const auto &data = *result.data;
    qint64 uid = 0;
    if (const auto it = data.find("uid"); it != data.end() && it->is_number()) {
        const double d = it->get<double>();
        uid = std::isfinite(d) && std::fabs(d) < 9e15 ? qint64(std::trunc(d)) : 0;
    }
    const auto aesIt = data.find("aes_key");
    const auto hmacIt = data.find("hmac_secret");
    if (uid <= 0 || aesIt == data.end() || !aesIt->is_string() || hmacIt == data.end() || !hmacIt->is_string())
        co_return failure(malformed);
    const QString aesText = QString::fromStdString(aesIt->get<std::string>());
    const QString hmacText = QString::fromStdString(hmacIt->get<std::string>());
    const auto aes = strictBase64(aesText);
    const auto hmac = strictBase64(hmacText);
    if (!aes || !hmac) co_return failure(malformed);

    _invalidateRegionContext();
    _uid = uid;
    _aesKey = aes;
    _hmacSecret = hmac;
    _email = data.contains("email") && !data["email"].is_null() ? jsonText(data["email"]) : QString();
    // A new account must never be served the previous account's subscription.
    subscriptionCache.reset();
    subscriptionCachedAtMs = 0;

    QString storeError;
    if (!_prefs.setInt(kUid, uid)) storeError = u"preferences store unavailable"_s;
    if (storeError.isEmpty()) {
        auto write = _secrets.write(kAesKey, aesText);
        const SecureResult r = co_await write;
        if (!r.ok()) storeError = r.error;
    }
    if (storeError.isEmpty()) {
        auto write = _secrets.write(kHmacSecret, hmacText);
        const SecureResult r = co_await write;
        if (!r.ok()) storeError = r.error;
    }
    if (storeError.isEmpty() && (!_prefs.setString(kEmail, _email) || !_prefs.setBool(kIsGuest, isGuest)))
        storeError = u"preferences store unavailable"_s;
    if (!storeError.isEmpty()) {
        _invalidateRegionContext();
        clearSession();
        // What was written is taken back, so the next start does not find half a session.
        auto removal = removeStoredSession();
        co_await removal;
        gwLog(u"auth persist failed (local store unusable): "_s + storeError);
        nlohmann::ordered_json m;
        m["success"] = false;
        m["code"] = GwCode::localStoreUnusable;
        m["message"] = QString(failureLabel + u": 本地存储不可用"_s).toStdString();
        co_return m;
    }

    if (const auto sub = data.find("sub_endpoints"); sub != data.end() && sub->is_object()) {
        if (const auto eps = sub->find("endpoints"); eps != sub->end() && eps->is_object()) {
            const auto lv = sub->find("list_version");
            const QString version = lv != sub->end() && !lv->is_null() ? jsonText(*lv) : _pool.listVersion();
            if (auto updated = _pool.updateFrom(*eps, version); !updated)
                gwLog(u"sign-in endpoint list not applied: "_s + updated.error().toString());
        }
    }
    nlohmann::ordered_json m;
    m["success"] = true;
    m["message"] = successMessage.toStdString();
    m["uid"] = uid;
    const auto fresh = data.find("fresh");
    m["fresh"] = fresh != data.end() && fresh->is_boolean() && fresh->get<bool>();
    co_return m;
}

QCoro::Task<void> GatewayClient::logout() {
    _invalidateRegionContext();
    clearSession();
    auto removal = removeStoredSession();
    co_await removal;
}

QString GatewayClient::_deriveInstallId() const {
    const auto id = machineIdReader ? machineIdReader() : readMachineId();
    if (id && !id->isEmpty()) return GatewayCrypto::sha256Hex((u"pelko-install:"_s + *id).toUtf8()).left(32);
    QByteArray raw(16, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(raw.data()), 4);
    return QString::fromLatin1(raw.toHex());
}

QString GatewayClient::_deviceName() {
    const QString name = QHostInfo::localHostName();
    if (name.isEmpty() || name.compare(u"localhost"_s, Qt::CaseInsensitive) == 0) return u"windows"_s;
    return name;
}
