#include "common/analytics/analytics.h"

#include "common/analytics/analytics_queue_store.h"
#include "common/analytics/telemetry_environment.h"
#include "common/antiblock/crypto.h"
#include "common/clock.h"

#include <QCoroNetworkReply>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr std::size_t kBatch = 20;

enum class BatchKind { direct, retention, general };

QString textOf(const Json &event, const char *key) {
    const auto it = event.find(key);
    return it != event.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

Json valueOr(const Json &event, const char *key, Json fallback) {
    const auto it = event.find(key);
    return it != event.end() && !it->is_null() ? *it : fallback;
}

QString environmentOf(const Json &event) {
    const auto it = event.find("telemetry_environment");
    const QString raw =
        it != event.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : u"legacy_unknown"_s;
    return normalizeTelemetryEnvironment(raw);
}

}  // namespace

Json Analytics::_toAmplitudeEvent(const Json &event) const {
    const QString env = environmentOf(event);
    Json props = Json::object();
    props["event_id"] = valueOr(event, "event_id", Json());
    props["install_id"] = _deviceId;
    props["activity_date"] = valueOr(event, "activity_date", Json());
    props["occurred_at_ms"] = valueOr(event, "occurred_at_ms", Json());
    props["delivery_source"] = "client_direct";
    props["build_code"] = valueOr(event, "build_code", _buildCode);
    props["telemetry_environment"] = env;
    props["is_test_event"] = env != u"production"_s;
    for (const char *k : {"signature_uid", "signature_version", "signature"})
        if (event.contains(k)) props[k] = event[k];
    Json out = Json::object();
    out["event_type"] = valueOr(event, "event_type", Json());
    out["insert_id"] = valueOr(event, "event_id", Json());
    out["time"] = valueOr(event, "occurred_at_ms", Json());
    out["user_id"] = _deviceId;
    out["device_id"] = _deviceId;
    out["platform"] = "windows";
    out["app_version"] = valueOr(event, "app_version", _appVersion);
    out["event_properties"] = std::move(props);
    return out;
}

Result<Json> Analytics::_toDirectAmplitudeEvent(const Json &event) const {
    const QString installId = textOf(event, "install_id");
    const QString id = installId.isEmpty() ? _deviceId : installId;
    const QString type = textOf(event, "event_type");
    Json time = valueOr(event, "occurred_at_ms", Json());
    if (type == u"windows_new_install_direct_v2"_s) {
        const auto start = businessDayStartUtcMs(textOf(event, "activity_date"));
        if (!start) return Result<Json>::error(start.message);
        time = *start;
    }
    const QString env = environmentOf(event);
    Json props = Json::object();
    props["event_id"] = valueOr(event, "event_id", Json());
    props["install_id"] = id;
    props["activity_date"] = valueOr(event, "activity_date", Json());
    props["occurred_at_ms"] = valueOr(event, "occurred_at_ms", Json());
    props["delivery_source"] = "client_direct";
    props["schema_version"] = 2;
    props["metric_scope"] = "windows_direct_retention";
    props["identity_scope"] = "stable_install_id";
    props["build_code"] = valueOr(event, "build_code", _buildCode);
    props["telemetry_environment"] = env;
    props["is_test_event"] = env != u"production"_s;
    Json out = Json::object();
    out["event_type"] = type;
    out["insert_id"] = valueOr(event, "event_id", Json());
    out["time"] = std::move(time);
    out["user_id"] = id;
    out["device_id"] = id;
    out["platform"] = "windows";
    out["app_version"] = valueOr(event, "app_version", _appVersion);
    out["event_properties"] = std::move(props);
    return Result<Json>::success(std::move(out));
}

Json Analytics::wireGeneralEvent(QueuedEvent &stored) {
    Json copy = stored.event;
    const QString key = textOf(copy, "_windows_diagnostic_key");
    if (copy.contains("_windows_diagnostic_key")) copy.erase("_windows_diagnostic_key");
    if (!key.isEmpty()) {
        const QString insertId = windowsDiagnosticEventIdFor(textOf(copy, "event_type"), _deviceId, key);
        copy["insert_id"] = insertId;
        stored.event["insert_id"] = insertId;
    }
    copy["user_id"] = _deviceId;
    copy["device_id"] = _deviceId;
    const auto props = copy.find("event_properties");
    Json p = props != copy.end() && props->is_object() ? *props : Json::object();
    if (!p.contains("telemetry_environment")) {
        p["telemetry_environment"] = "legacy_unknown";
        p["is_test_event"] = true;
    }
    copy["event_properties"] = std::move(p);
    return copy;
}

QCoro::Task<Result<int>> Analytics::post(QByteArray body) {
    QNetworkRequest req{QUrl(_endpoint)};
    req.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!_deps.settings.extraCaFile.isEmpty()) {
        QFile ca(_deps.settings.extraCaFile);
        if (ca.open(QIODevice::ReadOnly)) tls.addCaCertificates(QSslCertificate::fromData(ca.read(1 << 20)));
    }
    req.setSslConfiguration(tls);

    // Deleted later: the coroutine resumes from inside the reply's finished
    // signal, and the reply must outlive its own emission.
    struct LaterDeleter {
        void operator()(QNetworkReply *r) const { r->deleteLater(); }
    };
    std::unique_ptr<QNetworkReply, LaterDeleter> reply{_nam->post(req, body)};
    // Each phase (connect, send, answer) gets the full limit: any progress
    // re-arms the timer, silence for the whole limit aborts the request.
    bool timedOut = false;
    QNetworkReply *raw = reply.get();
    // The abort is queued: finishing the reply resumes this coroutine, which
    // must not happen inside the timer's own callback.
    auto timer = Clock::instance().createTimer([raw, &timedOut] {
        timedOut = true;
        QMetaObject::invokeMethod(raw, &QNetworkReply::abort, Qt::QueuedConnection);
    });
    const auto limit = _deps.settings.ioTimeout;
    timer->start(limit, false);
    auto rearm = [&timer, limit] { timer->start(limit, false); };
    QObject::connect(raw, &QNetworkReply::uploadProgress, raw, rearm);
    QObject::connect(raw, &QNetworkReply::downloadProgress, raw, rearm);
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, rearm);
    co_await raw;
    timer.reset();
    QObject::disconnect(raw, nullptr, raw, nullptr);

    if (timedOut) co_return Result<int>::error(u"timeout after "_s + QString::number(limit.count()) + u" ms"_s);
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() && raw->error() != QNetworkReply::NoError) co_return Result<int>::error(raw->errorString());
    co_return Result<int>::success(status.isValid() ? status.toInt() : 0);
}

QCoro::Task<void> Analytics::_flush() {
    if (!_enabled || _flushing) co_return;

    BatchKind kind;
    std::vector<Json> batch;           // direct and retention: copies of the stored events
    std::vector<quint64> generalSeqs;  // general: the identities of the events sent
    if (!_direct.empty()) {
        kind = BatchKind::direct;
        for (std::size_t i = 0; i < _direct.size() && batch.size() < kBatch; ++i) batch.push_back(_direct[i]);
    } else if (std::any_of(_retention.begin(), _retention.end(),
                           [](const Json &i) { return i.value("amp_sent", Json()) != true; })) {
        kind = BatchKind::retention;
        for (const auto &item : _retention) {
            if (item.value("amp_sent", Json()) == true) continue;
            batch.push_back(item);
            if (batch.size() == kBatch) break;
        }
    } else if (!_general.empty()) {
        kind = BatchKind::general;
        for (std::size_t i = 0; i < _general.size() && generalSeqs.size() < kBatch; ++i)
            generalSeqs.push_back(_general[i].seq);
    } else {
        co_return;
    }

    _flushing = true;
    bool success = false;
    try {
        if (_deviceId.isEmpty()) _deviceId = (co_await _store->getString(u"gw_install_id"_s)).value_or(QString());
        if (_deviceId.isEmpty()) {
            _pruneRetention();
            co_await _persist();
            _flushing = false;
            co_return;
        }

        Json events = Json::array();
        std::vector<QString> batchIds;
        if (kind == BatchKind::direct) {
            for (const auto &item : batch) {
                auto wire = _toDirectAmplitudeEvent(item.value("event", Json::object()));
                if (!wire) throw std::runtime_error(wire.message.toStdString());
                events.push_back(std::move(*wire.data));
                batchIds.push_back(textOf(item["event"], "event_id"));
            }
        } else if (kind == BatchKind::retention) {
            for (const auto &copy : batch) {
                const QString id = textOf(copy["event"], "event_id");
                batchIds.push_back(id);
                // Sign the stored event, so a signature once given stays with it.
                auto stored = std::find_if(_retention.begin(), _retention.end(), [&](const Json &i) {
                    return textOf(i.value("event", Json::object()), "event_id") == id;
                });
                Json event = copy.value("event", Json::object());
                if (stored != _retention.end() && (*stored)["event"].is_object()) {
                    _enhanceSignature((*stored)["event"]);
                    event = (*stored)["event"];
                }
                events.push_back(_toAmplitudeEvent(event));
            }
        } else {
            for (auto &q : _general)
                if (std::find(generalSeqs.begin(), generalSeqs.end(), q.seq) != generalSeqs.end())
                    events.push_back(wireGeneralEvent(q));
        }
        const std::size_t sent = events.size();

        Json body = Json::object();
        body["api_key"] = _apiKey;
        body["events"] = std::move(events);
        auto request = post(pelko::json::dump(body));
        const Result<int> answer = co_await request;

        if (!answer) {
            log(u"[AMP] flush error (kept in outbox): "_s + answer.message);
        } else if (*answer == 200) {
            if (kind == BatchKind::direct) {
                const QSet<QString> done(batchIds.begin(), batchIds.end());
                std::erase_if(_direct, [&](const Json &i) {
                    return done.contains(textOf(i.value("event", Json::object()), "event_id"));
                });
                for (const auto &id : batchIds) _directIds.remove(id);
            } else if (kind == BatchKind::retention) {
                const QSet<QString> done(batchIds.begin(), batchIds.end());
                for (auto &item : _retention)
                    if (done.contains(textOf(item.value("event", Json::object()), "event_id"))) item["amp_sent"] = true;
            } else {
                // By identity: events trimmed or added while the request was out
                // are not mistaken for the ones it carried.
                std::erase_if(_general, [&](const QueuedEvent &q) {
                    return std::find(generalSeqs.begin(), generalSeqs.end(), q.seq) != generalSeqs.end();
                });
            }
            log(u"[AMP] sent "_s + QString::number(sent) + u", general="_s + QString::number(_general.size()) +
                u", retention="_s + QString::number(_retention.size()) + u", direct="_s +
                QString::number(_direct.size()));
            success = true;
        } else if (*answer == 413 && kind == BatchKind::general) {
            const std::size_t drop = (generalSeqs.size() + 1) / 2;
            const std::vector<quint64> oldest(generalSeqs.begin(), generalSeqs.begin() + qsizetype(drop));
            std::erase_if(_general, [&](const QueuedEvent &q) {
                return std::find(oldest.begin(), oldest.end(), q.seq) != oldest.end();
            });
            log(u"[AMP] 413 too large, trimmed ordinary events"_s);
        } else {
            log(u"[AMP] http "_s + QString::number(*answer) + u", retry later"_s);
        }
    } catch (const std::exception &e) {
        log(u"[AMP] flush error (kept in outbox): "_s + QString::fromUtf8(e.what()));
    }

    _pruneRetention();
    co_await _persist();
    _flushing = false;
    if (success && _hasPending()) startFlush();
}
