/*
 * Turns cumulative totals into increments and a sum for one day key, and labels samples with an id
 * and a time gap. Both classes carry state from call to call, so readings must arrive in order.
 */
#include "manager/scheduler/proxy_usage.h"

using namespace Qt::StringLiterals;

std::pair<qint64, qint64> ProxyUsageTracker::accept(qint64 up, qint64 down, const QString &day) {
    if (day != _dayKey) {
        _dayKey = day;
        _dayBytes = 0;
    }
    if (_lastUp < 0 || _lastDown < 0) {
        _lastUp = up;
        _lastDown = down;
        return {0, 0};
    }
    // A total below the previous one means the engine's counters restarted.
    const qint64 upDelta = up < _lastUp ? up : up - _lastUp;
    // After a total of 900, a reading of 1000 counts 100, and a reading of 40 counts 40.
    const qint64 downDelta = down < _lastDown ? down : down - _lastDown;
    _lastUp = up;
    _lastDown = down;
    _dayBytes += upDelta + downDelta;
    return {upDelta, downDelta};
}

qint64 ProxyUsageTracker::bytesForDay(const QString &day) const { return day == _dayKey ? _dayBytes : 0; }

TrafficSampleMeta TrafficSampleClock::next(const QDateTime &time) {
    const qint64 micros = time.toMSecsSinceEpoch() * 1000;
    QString counter = QString::number(_counter, 36);
    if (counter.size() < 4) counter = QString(4 - counter.size(), u'0') + counter;
    ++_counter;
    TrafficSampleMeta meta;
    meta.sampleId = QString::number(micros, 36) + u'-' + counter;
    if (_previous) {
        const qint64 window = _previous->msecsTo(time);
        // Other gaps leave windowMs unset, also the negative one of a clock set back.
        if (window >= 5000 && window <= 300000) meta.windowMs = window;
    }
    _previous = time;
    return meta;
}
