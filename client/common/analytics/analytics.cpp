#include "common/analytics/analytics.h"

#include "common/analytics/analytics_queue_store.h"
#include "common/analytics/telemetry_environment.h"
#include "common/antiblock/crypto.h"
#include "common/antiblock/gateway_client.h"
#include "common/antiblock/gateway_service.h"
#include "common/app_path.h"
#include "common/clock.h"
#include "platform/preferences_store.h"
#include "platform/registry.h"

#include <QNetworkAccessManager>

using namespace Qt::StringLiterals;

namespace {

const QString kGeneralKey = u"amp_queue_v1"_s;
const QString kRetentionKey = u"retention_outbox_v2"_s;
const QString kDirectKey = u"amp_direct_retention_outbox_v2"_s;
const QString kInstallIdKey = u"gw_install_id"_s;
const QString kTrafficDayKey = u"amp_windows_traffic_daily_direct_v2_last_day"_s;

constexpr std::size_t kGeneralCap = 500;
constexpr std::size_t kFlushAt = 20;
constexpr qint64 kRetentionMaxAgeMs = 1209600LL * 1000;

std::optional<Json> parseObject(const QString &text) {
    auto parsed = pelko::json::parse(text);
    if (!parsed.value || !parsed.value->is_object()) return std::nullopt;
    return std::move(*parsed.value);
}

QString eventIdOf(const Json &item) {
    const auto ev = item.find("event");
    if (ev == item.end() || !ev->is_object()) return {};
    const auto id = ev->find("event_id");
    if (id == ev->end() || !id->is_string()) return {};
    return QString::fromStdString(id->get<std::string>());
}

QStringList encodeAll(const std::vector<Json> &items) {
    QStringList out;
    out.reserve(qsizetype(items.size()));
    for (const auto &i : items) out.append(pelko::json::dumpText(i));
    return out;
}

}  // namespace

Analytics::Analytics(Dependencies deps)
    : _deps(std::move(deps)), _store(std::make_unique<AnalyticsQueueStore>(_deps.prefs, _deps.registry)),
      _nam(std::make_unique<QNetworkAccessManager>()), _endpoint(_deps.settings.endpointFor(u"EU"_s)) {}

Analytics::~Analytics() = default;

Analytics &Analytics::instance() {
    static Analytics *analytics = [] {
        Dependencies deps;
        deps.prefs = std::make_shared<PreferencesStore>(AppPath::instance().sharedPreferencesPath());
        deps.registry = currentUserRegistry();
        deps.signer = [](const QString &day, const QString &id, const QString &type) -> std::optional<Json> {
            GatewayClient &gw = gateway();
            if (!gw.hasSession()) return std::nullopt;
            return gw.signRetentionEvent(day, id, type);
        };
        deps.settings = AnalyticsSettings::current();
        return new Analytics(std::move(deps));  // lives until the process ends
    }();
    return *analytics;
}

void Analytics::log(const QString &line) const {
    if (_log) _log(line);
}

void Analytics::startFlush() {
    [](Analytics &self) -> QCoro::Task<> {
        BusyGuard busy(self);
        try {
            co_await self._flush();
        } catch (const std::exception &e) {
            self.log(u"[AMP] flush error (kept in outbox): "_s + QString::fromUtf8(e.what()));
        }
    }(*this);
}

void Analytics::persistInBackground() {
    [](Analytics &self) -> QCoro::Task<> {
        BusyGuard busy(self);
        try {
            co_await self._persist();
        } catch (...) {
            // persistence failures are swallowed; the next change writes again
        }
    }(*this);
}

QCoro::Task<void> Analytics::init(QString appVersion, std::function<void(const QString &)> log) {
    BusyGuard busy(*this);
    _log = std::move(log);
    const AnalyticsSettings &s = _deps.settings;
    _apiKey = s.apiKey.trimmed();
    const QString zone = s.zone.isEmpty() ? u"EU"_s : s.zone;
    _endpoint = s.endpointFor(zone);
    _appVersion = appVersion;
    _buildCode = s.buildCode;
    _environment = normalizeTelemetryEnvironment(s.environment);
    _enabled = !_apiKey.isEmpty();

    if (!_loaded) {
        try {
            co_await loadQueues();
        } catch (const std::exception &e) {
            this->log(u"[AMP] queue load failed: "_s + QString::fromUtf8(e.what()));
        }
        _loaded = true;
    }

    _pruneRetention();
    persistInBackground();

    _flushTimer.reset();
    if (_enabled) {
        _flushTimer = Clock::instance().createTimer([this] { startFlush(); });
        _flushTimer->start(std::chrono::seconds(8), true);
        startFlush();
        this->log(u"[AMP] init ok, zone="_s + zone + u", queued="_s + QString::number(_general.size()) +
                  u", retention="_s + QString::number(_retention.size()) + u", direct="_s +
                  QString::number(_direct.size()));
    } else {
        this->log(u"[AMP] disabled (empty api key); gateway retention remains enabled"_s);
    }
}

QCoro::Task<void> Analytics::loadQueues() {
    _deviceId = (co_await _store->getString(kInstallIdKey)).value_or(QString());

    const auto general = co_await _store->getList(kGeneralKey);
    _generalWritable = general.readable;
    for (const auto &text : general.items) {
        if (auto ev = parseObject(text)) _general.push_back({_nextSeq++, std::move(*ev)});
    }

    auto loadOutbox = [](const AnalyticsQueueStore::ListRead &read, std::vector<Json> &into, QSet<QString> &ids) {
        for (const auto &text : read.items) {
            auto item = parseObject(text);
            if (!item) continue;
            const QString id = eventIdOf(*item);
            if (id.isEmpty() || ids.contains(id)) continue;
            ids.insert(id);
            into.push_back(std::move(*item));
        }
    };
    const auto retention = co_await _store->getList(kRetentionKey);
    _retentionWritable = retention.readable;
    loadOutbox(retention, _retention, _retentionIds);
    const auto direct = co_await _store->getList(kDirectKey);
    _directWritable = direct.readable;
    loadOutbox(direct, _direct, _directIds);

    co_await _initialiseDirectInstallState();
    _trafficMarkedDay = (co_await _store->getString(kTrafficDayKey)).value_or(QString());
}

void Analytics::trimGeneral() {
    if (_general.size() > kGeneralCap) _general.erase(_general.begin(), _general.end() - kGeneralCap);
}

void Analytics::track(const QString &eventType, Json props) {
    try {
        if (!_enabled) return;
        const qint64 time = Clock::instance().now().toMSecsSinceEpoch();
        const std::size_t n = _general.size();
        const QString insertId = GatewayCrypto::sha256Hex(
            (u"amp-v1|"_s + eventType + u'|' + _deviceId + u'|' + QString::number(time) + u'|' + QString::number(n))
                .toUtf8());
        Json properties = Json::object();
        properties["build_code"] = _buildCode;
        if (props.is_object())
            for (auto it = props.begin(); it != props.end(); ++it) properties[it.key()] = it.value();
        properties["telemetry_environment"] = _environment;
        properties["is_test_event"] = _environment != u"production"_s;
        Json ev = Json::object();
        ev["event_type"] = eventType;
        ev["insert_id"] = insertId;
        ev["time"] = time;
        ev["platform"] = "windows";
        ev["app_version"] = _appVersion;
        ev["event_properties"] = std::move(properties);
        _general.push_back({_nextSeq++, std::move(ev)});
        trimGeneral();
        _persistQueue();
        if (n == 0 || _general.size() >= kFlushAt) startFlush();
    } catch (const std::exception &e) {
        log(u"[AMP] track failed: "_s + QString::fromUtf8(e.what()));
    }
}

std::vector<Json> Analytics::generalEvents() const {
    std::vector<Json> out;
    out.reserve(_general.size());
    for (const auto &q : _general) out.push_back(q.event);
    return out;
}

QCoro::Task<bool> Analytics::_persistQueueChecked() {
    if (!_loaded || !_generalWritable) co_return false;
    QStringList texts;
    texts.reserve(qsizetype(_general.size()));
    for (const auto &q : _general) texts.append(pelko::json::dumpText(q.event));
    co_return co_await _store->setList(kGeneralKey, std::move(texts));
}

void Analytics::_persistQueue() {
    [](Analytics &self) -> QCoro::Task<> {
        BusyGuard busy(self);
        try {
            (void)co_await self._persistQueueChecked();
        } catch (...) {
            // the next change writes the queue again
        }
    }(*this);
}

QCoro::Task<void> Analytics::persistOutboxes() {
    if (_retentionWritable) (void)co_await _store->setList(kRetentionKey, encodeAll(_retention));
    if (_directWritable) (void)co_await _store->setList(kDirectKey, encodeAll(_direct));
}

QCoro::Task<void> Analytics::_persist() {
    if (!_loaded) co_return;
    try {
        (void)co_await _persistQueueChecked();
        co_await persistOutboxes();
    } catch (...) {
        // swallowed: the in-memory queues stay the authority
    }
}

void Analytics::_pruneRetention() {
    const qint64 cutoff = Clock::instance().now().toMSecsSinceEpoch() - kRetentionMaxAgeMs;
    std::erase_if(_retention, [&](const Json &item) {
        const bool both = item.value("gateway_sent", Json()) == true && item.value("amp_sent", Json()) == true;
        const auto created = item.find("created_at_ms");
        const qint64 at = created != item.end() && created->is_number() ? created->get<qint64>() : 0;
        if (!both && !(at > 0 && at < cutoff)) return false;
        _retentionIds.remove(eventIdOf(item));
        return true;
    });
}

bool Analytics::_hasPending() const {
    if (!_direct.empty() || !_general.empty()) return true;
    return std::any_of(_retention.begin(), _retention.end(),
                       [](const Json &i) { return i.value("amp_sent", Json()) != true; });
}

QCoro::Task<QString> Analytics::resolveDeviceId() {
    if (_deviceId.isEmpty()) _deviceId = (co_await _store->getString(kInstallIdKey)).value_or(QString());
    co_return _deviceId;
}

bool Analytics::trafficMarkedToday() const {
    return !_trafficMarkedDay.isEmpty() && _trafficMarkedDay == businessDayFor(Clock::instance().now());
}
