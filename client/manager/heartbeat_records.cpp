/*
 * Turns raw readings into the small values a heartbeat reports: transport names, the growth of
 * cumulative counters, and an identifier with a time window for each traffic sample. The usage
 * tracker and the sample clock remember their previous reading, so each call moves their state.
 */
#include "manager/heartbeat_records.h"

#include <algorithm>

using namespace Qt::StringLiterals;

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

ProxyUsageTracker::Delta ProxyUsageTracker::accept(qint64 down, qint64 up, const QString &day) {
    Delta delta;
    if (_down >= 0 && _up >= 0) {
        // After 1,000, a reading of 1,500 adds 500; a reading of 200 means the counter restarted
        // and adds 200.
        delta.down = down >= _down ? down - _down : down;
        delta.up = up >= _up ? up - _up : up;
    }
    _down = down;
    _up = up;
    // Cleared before the addition, so growth that spans a day change counts wholly towards the new
    // day.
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
    // The counter keeps samples of the same millisecond apart; 36 becomes 0010 in base 36.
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
