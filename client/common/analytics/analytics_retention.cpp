#include "common/analytics/analytics.h"

#include "common/analytics/analytics_queue_store.h"
#include "common/clock.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace {

const QString kMarkerKeyPath = u"Software\\PelkoVPN\\Analytics"_s;
const QString kMarkerValue = u"windows_new_install_direct_v2_seen"_s;
const QString kInstallStateKey = u"amp_windows_new_install_direct_v2_state"_s;
const QString kTrafficDayKey = u"amp_windows_traffic_daily_direct_v2_last_day"_s;
const QString kPending = u"pending_new_install"_s;
const QString kRecorded = u"new_install_recorded"_s;
const QString kExisting = u"existing_before_v2"_s;
constexpr std::size_t kDirectCap = 300;
constexpr std::size_t kGatewayBatch = 64;

QString eventIdOfItem(const Json &item) {
    const auto ev = item.find("event");
    if (ev == item.end() || !ev->is_object()) return {};
    const auto id = ev->find("event_id");
    return id != ev->end() && id->is_string() ? QString::fromStdString(id->get<std::string>()) : QString();
}

QString idText(const Json &v) {
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    return pelko::json::dumpText(v);
}

}  // namespace

Json Analytics::retentionEvent(const QString &eventId, const QString &eventType, const QString &activityDate,
                               qint64 timeMs, const QString &deviceId) const {
    Json ev = Json::object();
    ev["event_id"] = eventId;
    ev["event_type"] = eventType;
    ev["activity_date"] = activityDate;
    ev["occurred_at_ms"] = timeMs;
    ev["platform"] = "windows";
    ev["app_version"] = _appVersion;
    ev["install_id"] = deviceId;
    ev["build_code"] = _buildCode;
    ev["telemetry_environment"] = _environment;
    ev["is_test_event"] = _environment != u"production"_s;
    return ev;
}

bool Analytics::_enhanceSignature(Json &event) {
    if (!event.is_object() || event.contains("signature") || !_deps.signer) return false;
    auto text = [&](const char *k) {
        const auto it = event.find(k);
        return it != event.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
    };
    const auto signature = _deps.signer(text("activity_date"), text("event_id"), text("event_type"));
    if (!signature || !signature->is_object()) return false;
    for (const char *k : {"signature_uid", "signature_version", "signature"}) {
        if (!signature->contains(k)) return false;
    }
    for (const char *k : {"signature_uid", "signature_version", "signature"}) event[k] = (*signature)[k];
    return true;
}

QCoro::Task<void> Analytics::_trackRetention(QString eventType, QString prefKey, QString prefValue,
                                             std::optional<QString> activityDate) {
    BusyGuard busy(*this);
    try {
        if (!_loaded) co_return;
        const QString deviceId = co_await resolveDeviceId();
        if (deviceId.isEmpty()) co_return;
        if ((co_await _store->getString(prefKey)) == prefValue) co_return;
        const QDateTime now = Clock::instance().now();
        const qint64 time = now.toMSecsSinceEpoch();
        const QString day = activityDate.value_or(businessDayFor(now));
        const QString eventId = eventIdFor(eventType, deviceId, day);
        if (!_retentionIds.contains(eventId)) {
            Json event = retentionEvent(eventId, eventType, day, time, deviceId);
            _enhanceSignature(event);
            _retentionIds.insert(eventId);
            Json item = Json::object();
            item["event"] = std::move(event);
            item["gateway_sent"] = false;
            item["amp_sent"] = false;
            item["created_at_ms"] = time;
            _retention.push_back(std::move(item));
            co_await _persist();
        }
        (void)co_await _store->setString(prefKey, prefValue);
        if (_enabled) startFlush();
    } catch (const std::exception &e) {
        log(u"[RETENTION] enqueue failed: "_s + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<void> Analytics::trackDailyActive() {
    const QString day = businessDayFor(Clock::instance().now());
    co_await _trackRetention(u"client_active_daily_v2"_s, u"retention_last_active_day_v2"_s, day, day);
}

QCoro::Task<void> Analytics::trackVpnActiveDaily() {
    const QString day = businessDayFor(Clock::instance().now());
    co_await _trackRetention(u"vpn_active_daily_v1"_s, u"retention_last_vpn_day_v1"_s, day, day);
}

QCoro::Task<void> Analytics::trackFirstOpen() {
    co_await _trackRetention(u"client_first_open_v1"_s, u"retention_first_open_v1"_s, u"1"_s, std::nullopt);
}

QCoro::Task<std::vector<Json>> Analytics::pendingGatewayEvents() {
    BusyGuard busy(*this);
    std::vector<Json> out;
    if (!_loaded) co_return out;
    bool signedAny = false;
    try {
        for (auto &item : _retention) {
            if (item.value("gateway_sent", Json()) == true) continue;
            if (!item.contains("event") || !item["event"].is_object()) continue;
            if (_enhanceSignature(item["event"])) signedAny = true;
            out.push_back(item["event"]);
            if (out.size() == kGatewayBatch) break;
        }
        if (signedAny) co_await _persist();
    } catch (const std::exception &e) {
        log(u"[RETENTION] pending read failed: "_s + QString::fromUtf8(e.what()));
    }
    co_return out;
}

QCoro::Task<void> Analytics::acknowledgeGateway(Json acks) {
    BusyGuard busy(*this);
    try {
        QSet<QString> ids;
        if (acks.is_array())
            for (const auto &v : acks) ids.insert(idText(v));
        if (ids.isEmpty()) co_return;
        for (auto &item : _retention)
            if (ids.contains(eventIdOfItem(item))) item["gateway_sent"] = true;
        _pruneRetention();
        co_await _persist();
    } catch (const std::exception &e) {
        log(u"[RETENTION] acknowledge failed: "_s + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<void> Analytics::_enqueueDirectRetention(QString activityDate, QString eventId, QString eventType,
                                                     qint64 timeMs) {
    if (_directIds.contains(eventId)) co_return;
    const QString deviceId = _deviceId;
    _directIds.insert(eventId);
    Json item = Json::object();
    item["event"] = retentionEvent(eventId, eventType, activityDate, timeMs, deviceId);
    item["created_at_ms"] = timeMs;
    _direct.push_back(std::move(item));
    while (_direct.size() > kDirectCap) {
        _directIds.remove(eventIdOfItem(_direct.front()));
        _direct.erase(_direct.begin());
    }
    co_await _persist();
}

QCoro::Task<void> Analytics::trackWindowsTrafficDailyDirect() {
    BusyGuard busy(*this);
    try {
        if (!_loaded) co_return;
        const QString deviceId = co_await resolveDeviceId();
        if (deviceId.isEmpty()) co_return;
        const QDateTime now = Clock::instance().now();
        const QString day = businessDayFor(now);
        if ((co_await _store->getString(kTrafficDayKey)) == day) {
            _trafficMarkedDay = day;
            co_return;
        }
        co_await _enqueueDirectRetention(day, directDailyEventIdFor(deviceId, day),
                                         u"windows_traffic_daily_direct_v2"_s, now.toMSecsSinceEpoch());
        (void)co_await _store->setString(kTrafficDayKey, day);
        _trafficMarkedDay = day;
        if (_enabled) startFlush();
    } catch (const std::exception &e) {
        log(u"[AMP-DIRECT] traffic enqueue failed: "_s + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<void> Analytics::_initialiseDirectInstallState() {
    if (co_await _store->getString(kInstallStateKey)) co_return;
    const bool known =
        !_deviceId.isEmpty() || !(co_await _store->getString(u"gw_install_id"_s)).value_or(QString()).isEmpty();
    const bool existing = known || co_await _store->registryFlagSet(kMarkerKeyPath, kMarkerValue);
    if (existing) {
        (void)co_await _store->setString(kInstallStateKey, kExisting);
        (void)co_await _store->setRegistryFlag(kMarkerKeyPath, kMarkerValue);
    } else {
        (void)co_await _store->setString(kInstallStateKey, kPending);
    }
}

QCoro::Task<void> Analytics::trackWindowsNewInstallDirect() {
    if (!_loaded || _newInstallBusy) co_return;
    BusyGuard busy(*this);
    _newInstallBusy = true;
    try {
        co_await _initialiseDirectInstallState();
        if ((co_await _store->getString(kInstallStateKey)) == kPending) {
            const QString deviceId = co_await resolveDeviceId();
            if (!deviceId.isEmpty()) {
                const QDateTime now = Clock::instance().now();
                co_await _enqueueDirectRetention(businessDayFor(now), directInstallEventIdFor(deviceId),
                                                 u"windows_new_install_direct_v2"_s, now.toMSecsSinceEpoch());
                (void)co_await _store->setString(kInstallStateKey, kRecorded);
                (void)co_await _store->setRegistryFlag(kMarkerKeyPath, kMarkerValue);
                if (_enabled) startFlush();
            }
        }
    } catch (const std::exception &e) {
        log(u"[AMP-DIRECT] new install enqueue failed: "_s + QString::fromUtf8(e.what()));
    }
    _newInstallBusy = false;
}
