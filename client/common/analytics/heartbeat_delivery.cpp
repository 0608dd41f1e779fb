/*
 * Holds at most one heartbeat from staging until its delivery is acknowledged. A payload enters
 * through stage(), which stamps it with a request id and the current time, or through
 * restoreEncoded(), which takes back the text encodePending() made; both refuse while one is held.
 * Only acknowledge() empties the buffer: isExpired() reports age and leaves the payload in place.
 */
#include "common/analytics/heartbeat_delivery.h"

#include <QRegularExpression>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

bool validRequestId(const QString &id) {
    static const QRegularExpression pattern(u"^[0-9a-f]{32}$"_s);
    return pattern.match(id).hasMatch();
}

}  // namespace

HeartbeatDeliveryBuffer::HeartbeatDeliveryBuffer(RequestIdSource requestIds, WallClock clock)
    : _requestIds(std::move(requestIds)), _clock(std::move(clock)) {}

QString HeartbeatDeliveryBuffer::requestIdOf(const Json &payload) {
    if (!payload.is_object()) return {};
    const auto it = payload.find("request_id");
    if (it == payload.end() || it->is_null()) return {};
    if (it->is_string()) return QString::fromStdString(it->get<std::string>());
    // An id that is not a string is compared by its JSON text, so the number 7 reads as "7".
    return pelko::json::dumpText(*it);
}

QString HeartbeatDeliveryBuffer::pendingRequestId() const { return _payload ? requestIdOf(*_payload) : QString(); }

Result<Json> HeartbeatDeliveryBuffer::stage(const Json &payload) {
    if (_payload) return Result<Json>::error(u"a heartbeat is already pending"_s);
    if (!payload.is_object()) return Result<Json>::error(u"heartbeat payload is not an object"_s);
    const QString id = _requestIds ? _requestIds() : QString();
    if (!validRequestId(id)) return Result<Json>::error(u"invalid heartbeat request id"_s);
    Json copy = payload;
    // Erased first so that, in an object that keeps insertion order, the new id lands after the
    // payload's own keys even when the caller's payload already had one.
    copy.erase("request_id");
    copy["request_id"] = id;
    _payload = copy;
    _savedAt = _clock();
    return Result<Json>::success(std::move(copy));
}

Result<QString> HeartbeatDeliveryBuffer::encodePending() const {
    if (!_payload || !_savedAt) return Result<QString>::error(u"no pending heartbeat"_s);
    Json stored = Json::object();
    stored["saved_at_ms"] = _savedAt->toMSecsSinceEpoch();
    stored["payload"] = *_payload;
    return Result<QString>::success(pelko::json::dumpText(stored));
}

bool HeartbeatDeliveryBuffer::expiredAt(const QDateTime &savedAt) const {
    // An age of 518399999 ms is still alive, 518400000 ms is expired.
    const qint64 age = savedAt.msecsTo(_clock());
    return age < 0 || age >= kTimeToLiveMs;
}

bool HeartbeatDeliveryBuffer::restoreEncoded(const QString &text) {
    if (_payload || text.isEmpty()) return false;
    const auto parsed = pelko::json::parse(text);
    if (!parsed.value || !parsed.value->is_object()) return false;
    const Json &stored = *parsed.value;
    const auto at = stored.find("saved_at_ms");
    if (at == stored.end() || !at->is_number()) return false;
    const auto payload = stored.find("payload");
    if (payload == stored.end() || !payload->is_object()) return false;
    if (!validRequestId(requestIdOf(*payload))) return false;
    const double ms = at->get<double>();
    if (!std::isfinite(ms)) return false;
    const QDateTime savedAt = QDateTime::fromMSecsSinceEpoch(qint64(std::floor(ms)));
    // Every check comes before the first assignment, so a refused text leaves the buffer empty and
    // ready for stage().
    if (expiredAt(savedAt)) return false;
    _payload = *payload;
    _savedAt = savedAt;
    return true;
}

void HeartbeatDeliveryBuffer::acknowledge(const QString &requestId) {
    // A late answer for an earlier heartbeat carries another id and must not clear the one now
    // pending.
    if (!_payload || requestIdOf(*_payload) != requestId) return;
    _payload.reset();
    _savedAt.reset();
}

bool HeartbeatDeliveryBuffer::isExpired() const { return _savedAt ? expiredAt(*_savedAt) : false; }
