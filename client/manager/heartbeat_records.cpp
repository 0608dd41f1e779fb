#include "manager/heartbeat_records.h"

#include "common/antiblock/crypto.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

std::optional<qint64> integral(const Json &j) {
    if (j.is_number_integer()) return j.get<qint64>();
    if (j.is_number_float()) {
        const double d = j.get<double>();
        if (d == static_cast<double>(static_cast<qint64>(d))) return static_cast<qint64>(d);
    }
    return std::nullopt;
}

}  // namespace

std::optional<ConnectionSessionPolicy> ConnectionSessionPolicy::tryParse(const Json &data) {
    if (!data.is_object()) return std::nullopt;
    const auto it = data.find("session_policy");
    if (it == data.end() || !it->is_object()) return std::nullopt;
    const Json &p = *it;
    const auto v = integral(p.value("v", Json()));
    if (!v || *v != 1) return std::nullopt;
    if (!p.contains("enabled") || !p["enabled"].is_boolean() || !p.contains("exempt") || !p["exempt"].is_boolean())
        return std::nullopt;
    const auto max = integral(p.value("max_seconds", Json()));
    if (!max) return std::nullopt;
    ConnectionSessionPolicy policy;
    policy.enabled = p["enabled"].get<bool>();
    policy.exempt = p["exempt"].get<bool>();
    policy.maxSeconds = *max;
    if (policy.enabled && !policy.exempt) {
        if (*max < 3'600 || *max > 604'800) return std::nullopt;
    } else if (*max != 0) {
        return std::nullopt;
    }
    return policy;
}

std::optional<std::chrono::seconds>
ConnectionSessionPolicy::remainingForElapsed(std::chrono::milliseconds elapsed) const {
    if (!enforced()) return std::nullopt;
    const auto left = std::chrono::seconds(maxSeconds) - std::chrono::duration_cast<std::chrono::seconds>(elapsed);
    return std::max(left, std::chrono::seconds(0));
}

QString nodeTransportName(NodeTransport transport) {
    switch (transport) {
    case NodeTransport::tcp:
        return u"tcp"_s;
    case NodeTransport::udp:
        return u"udp"_s;
    case NodeTransport::unknown:
        break;
    }
    return u"unknown"_s;
}

NodeTransport transportOfProxyType(const QString &type) {
    const QString t = type.toLower();
    static const QStringList udp{u"hysteria"_s, u"hysteria2"_s, u"tuic"_s, u"wireguard"_s};
    static const QStringList tcp{u"vless"_s,  u"vmess"_s, u"trojan"_s, u"shadowsocks"_s, u"shadowsocksr"_s,
                                 u"anytls"_s, u"snell"_s, u"socks5"_s, u"http"_s};
    if (udp.contains(t)) return NodeTransport::udp;
    if (tcp.contains(t)) return NodeTransport::tcp;
    return NodeTransport::unknown;
}

std::optional<Json> buildVpnSessionSnapshot(bool connected, std::optional<std::chrono::milliseconds> elapsed,
                                            const QString &installId, const std::optional<QDateTime> &startedAt) {
    if (!connected || installId.isEmpty() || !elapsed || !startedAt || elapsed->count() < 0) return std::nullopt;
    const qint64 startMs = startedAt->toMSecsSinceEpoch();
    const QString id = GatewayCrypto::sha256Hex((installId + u':' + QString::number(startMs)).toUtf8()).left(32);
    Json snapshot = Json::object();
    snapshot["v"] = 1;
    snapshot["id"] = id;
    snapshot["started_at_ms"] = startMs;
    snapshot["elapsed_s"] = std::chrono::duration_cast<std::chrono::seconds>(*elapsed).count();
    return snapshot;
}

Json buildSessionProbeEvent(const SessionProbe &p) {
    Json e = Json::object();
    e["e"] = "session_probe";
    e["measurement_scope"] = "session";
    if (!p.node.isEmpty()) e["selected_node"] = p.node;
    e["verdict"] = p.bytes < 0 ? "inconclusive" : (p.ok ? "ok" : "fail");
    if (p.bytes >= 0) e["dl16k"] = p.ok;
    e["dlb"] = p.bytes;
    e["dlms"] = p.ms;
    e["src"] = p.source;
    if (p.transport != u"unknown"_s) e["selected_tp"] = p.transport;
    if (!p.ok && p.layer != u"none"_s) e["layer"] = p.layer;
    if (!p.ok) e["err_code"] = p.errCode;
    return e;
}

ProxyUsageTracker::Delta ProxyUsageTracker::accept(qint64 down, qint64 up, const QString &day) {
    Delta delta;
    if (_down >= 0 && _up >= 0) {
        delta.down = down >= _down ? down - _down : down;
        delta.up = up >= _up ? up - _up : up;
    }
    _down = down;
    _up = up;
    if (day != _day) {
        _day = day;
        _dayBytes = 0;
    }
    _dayBytes += delta.down + delta.up;
    return delta;
}

TrafficSampleClock::Meta TrafficSampleClock::next(const QDateTime &nowUtc) {
    Meta meta;
    const qint64 micros = nowUtc.toMSecsSinceEpoch() * 1000;
    meta.sampleId = QString::number(micros, 36) + u'-' + QString::number(_counter, 36).rightJustified(4, u'0');
    if (_previous) {
        const qint64 window = _previous->msecsTo(nowUtc);
        if (window >= 5'000 && window <= 300'000) meta.windowMs = window;
    }
    ++_counter;
    _previous = nowUtc;
    return meta;
}

QStringList SchedulerCapabilities::forPlatform() {
    return {u"scheduler-v1"_s, u"network-observation-v1"_s, u"scheduler-v2"_s, u"scheduler-cohort-v1"_s,
            u"scheduler-routes-v1"_s};
}
