#pragma once

#include "common/antiblock/endpoint_pool.h"
#include "common/antiblock/gateway_neighbours.h"
#include "common/antiblock/gw_result.h"
#include "common/antiblock/region_access.h"
#include "common/antiblock/transport.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

class PreferencesStore;
class SecureStorage;
class SubscriptionFunnelSink;

// The last opened subscription (userinfo line and engine YAML).
struct SubscriptionResult {
    std::optional<QString> userinfo;
    QString yaml;
};

// The one client of the operator's gateway: the session, the signed request
// path over the endpoint pool, and the region decisions that answers carry.
// Members with a leading underscore are the request path's internals; the
// gateway operations build on them.
class GatewayClient {
public:
    GatewayClient(AntiblockTransport &transport, EndpointPool &pool, PreferencesStore &prefs, SecureStorage &secrets);

    // Loads the endpoint pool and the stored session; derives and stores the
    // install id on first start. A partly stored session counts as none.
    QCoro::Task<GwOutcome<GwVoid>> init();

    // One gateway call: signing key, JSON body, racing over the type's endpoints,
    // the device-revoked (4002) and region (45101) codes.
    QCoro::Task<GwOutcome<GwResult>> _call(QString path, bool isSigned, nlohmann::ordered_json params, QString type,
                                           std::optional<int> fanout = std::nullopt);
    // One try at one address, retried once on a clock-skew (4006) answer.
    QCoro::Task<GwOutcome<GwResult>> _attempt(Endpoint endpoint, QString ip, QString path, QByteArray key, qint64 uid,
                                              QByteArray body);
    QCoro::Task<GwOutcome<GwResult>> _attemptOnce(Endpoint endpoint, QString ip, QString path, QByteArray key,
                                                  qint64 uid, QByteArray body);
    // Turns a sign-in answer into a stored session; answers the result map.
    QCoro::Task<nlohmann::ordered_json> _persistAuthSuccess(GwResult result, QString failureLabel,
                                                            QString successMessage, bool isGuest = false);
    QCoro::Task<void> logout();

    // Operations (gateway_ops.cpp). Sign-in operations answer the sign-in
    // result map; session-gated reads answer their empty value without a
    // session and send nothing.
    QCoro::Task<GwOutcome<nlohmann::ordered_json>> login(QString email, QString password, bool forceReplace = false,
                                                         QString target = {});
    QCoro::Task<GwOutcome<nlohmann::ordered_json>> guest();
    QCoro::Task<GwOutcome<nlohmann::ordered_json>> registerAccount(QString email, QString emailCode, QString inviteCode,
                                                                   QString password);
    QCoro::Task<GwOutcome<nlohmann::ordered_json>> sendEmailVerify(QString email);
    QCoro::Task<GwOutcome<GwResult>> checkVersion(QString locale = {});
    QCoro::Task<GwOutcome<nlohmann::ordered_json>> guestBind(QString email, QString emailCode, QString password);
    QCoro::Task<GwOutcome<std::optional<nlohmann::ordered_json>>> usage();
    QCoro::Task<GwOutcome<std::vector<nlohmann::ordered_json>>> listDevices();
    QCoro::Task<GwOutcome<bool>> revokeDevice(QString installId);
    QCoro::Task<std::optional<nlohmann::ordered_json>> trafficResetStatus();
    QCoro::Task<std::optional<GwResult>> trafficResetRequest();
    QCoro::Task<std::optional<nlohmann::ordered_json>> dailyCheckinStatus();
    QCoro::Task<std::optional<GwResult>> dailyCheckin();
    QCoro::Task<GwOutcome<GwResult>> shopPlans();
    QCoro::Task<GwOutcome<GwResult>> shopWallet();
    QCoro::Task<GwOutcome<GwResult>> shopOrders();
    QCoro::Task<GwOutcome<GwResult>> shopPayments();
    QCoro::Task<GwOutcome<GwResult>> shopCreateOrder(nlohmann::ordered_json order);
    QCoro::Task<GwOutcome<GwResult>> shopCheckCoupon(QString code, qint64 planId);
    QCoro::Task<GwOutcome<GwResult>> shopCheckout(QString tradeNo, qint64 method);
    QCoro::Task<GwOutcome<GwResult>> shopCheckOrder(QString tradeNo);
    QCoro::Task<GwOutcome<GwResult>> shopCancelOrder(QString tradeNo);
    QCoro::Task<GwOutcome<GwResult>> heartbeat(nlohmann::ordered_json payload);
    QCoro::Task<GwOutcome<GwResult>> reportClientEvents(nlohmann::ordered_json events);
    QCoro::Task<GwOutcome<GwResult>> reportClientCrash(nlohmann::ordered_json crash);
    QCoro::Task<bool> fetchGuestMode();
    // Binds the scheduler session to the user and answers its context.
    [[nodiscard]] QString schedulerContext();

    // The sealed subscription (gateway_subscription.cpp): 20 s cache, the last
    // good result when the network fails, never the cache for "no plan" (4004).
    QCoro::Task<GwOutcome<SubscriptionResult>> fetchSubscription(bool force = false,
                                                                 SubscriptionFunnelSink *funnel = nullptr);
    // "signature_uid", "signature_version", "signature"; none without a session
    // secret or install id.
    [[nodiscard]] std::optional<nlohmann::ordered_json>
    signRetentionEvent(const QString &activityDate, const QString &eventId, const QString &eventType) const;
    // "wifi", "mobile", "ethernet", "none" or "unknown", waiting at most 1 s.
    QCoro::Task<QString> _observationNetworkType();

    // The region verdict for the current network (region_check.cpp); never fails.
    QCoro::Task<RegionAccessDecision> checkRegionAccess();

    [[nodiscard]] bool hasSession() const { return _uid >= 1 && _aesKey && _hmacSecret; }
    [[nodiscard]] bool isGuestSession() const;
    [[nodiscard]] qint64 uid() const { return _uid; }
    [[nodiscard]] const QString &email() const { return _email; }
    [[nodiscard]] const QString &installId() const { return _installId; }
    [[nodiscard]] const std::optional<QByteArray> &aesKey() const { return _aesKey; }
    [[nodiscard]] qint64 clockOffsetMs() const { return _clockOffsetMs; }
    [[nodiscard]] int regionGeneration() const { return _regionGeneration; }
    [[nodiscard]] QString networkEpoch() const { return _regionCollector.networkEpoch(); }
    [[nodiscard]] std::optional<qint64> lastEndpointId() const;
    [[nodiscard]] EndpointPool &pool() { return _pool; }

    void rotateRegionNetworkEpoch();
    void _invalidateRegionContext();

    [[nodiscard]] QString _deriveInstallId() const;
    [[nodiscard]] static QString _deviceName();

    std::function<void()> deviceRevokedHook;
    std::function<void(const RegionAccessDecision &)> regionUnavailableHook;
    // Reads the machine's stable id; the default reads /etc/machine-id.
    std::function<std::optional<QString>()> machineIdReader;

    // The subscription cache (filled by the subscription operation).
    std::optional<SubscriptionResult> subscriptionCache;
    qint64 subscriptionCachedAtMs = 0;
    std::optional<GwResult> configCache;
    qint64 configCachedAtMs = 0;

private:
    void clearSession();
    QCoro::Task<void> removeStoredSession();

    AntiblockTransport &_transport;
    EndpointPool &_pool;
    PreferencesStore &_prefs;
    SecureStorage &_secrets;
    RegionAccessStore _regionStore;
    RegionSignalCollector _regionCollector;

    qint64 _uid = 0;
    std::optional<QByteArray> _aesKey;
    std::optional<QByteArray> _hmacSecret;
    QString _email;
    QString _installId;
    qint64 _clockOffsetMs = 0;
    int _regionGeneration = 0;
};
