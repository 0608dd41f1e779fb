/*
 * Supplies a per-frame callback and two kinds of value that are advanced by hand. A caller takes
 * the time from ensureRunning(), starts a value at it and passes later times to advance() until
 * isRunning() turns false. The values hold no timer, so the times given to one must come from the
 * same clock.
 */
#include "widgets/frame_ticker.h"

#include <QPointF>

#include <algorithm>

FrameTicker::FrameTicker(std::function<void()> onFrame, QObject *parent)
    : QAbstractAnimation(parent), _onFrame(std::move(onFrame)) {}

int FrameTicker::ensureRunning() {
    if (state() != QAbstractAnimation::Running) {
        // start() delivers time 0 at once; a frame then would find nothing
        // running yet and stop the ticker under the caller.
        _starting = true;
        start();
        _starting = false;
    }
    return currentTime();
}

void FrameTicker::updateCurrentTime(int) {
    if (_onFrame && !_starting) _onFrame();
}

void SpringProgress::restart(int nowMs) {
    _value = 0;
    _running = true;
    _startMs = nowMs;
}

void SpringProgress::set(double value) {
    _value = value;
    _running = false;
}

void SpringProgress::advance(int nowMs) {
    if (!_running) return;
    static const DampedSpring spring = thumbSpring();
    const double seconds = std::max(0, nowMs - _startMs) / 1000.0;
    if (spring.isDone(seconds)) {
        _value = 1;
        _running = false;
        return;
    }
    _value = spring.x(seconds);
}

EasedValue::EasedValue(double initial, int durationMs, QEasingCurve curve)
    : _value(initial), _from(initial), _to(initial), _durationMs(durationMs), _curve(std::move(curve)) {}

void EasedValue::animateTo(double target, int nowMs) {
    // Compared with the target, not the current value, so repeating a target midway does not
    // restart the easing.
    if (target == _to) return;
    // A new target sets off from wherever the value stands, so it never jumps.
    _from = _value;
    _to = target;
    _startMs = nowMs;
    _running = true;
}

void EasedValue::advance(int nowMs) {
    if (!_running) return;
    // A duration of zero or less finishes at once and avoids the division.
    const double t = _durationMs <= 0 ? 1 : std::clamp(double(nowMs - _startMs) / _durationMs, 0.0, 1.0);
    _value = _from + (_to - _from) * _curve.valueForProgress(t);
    if (t >= 1) {
        _value = _to;
        _running = false;
    }
}

QEasingCurve easeCurve() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.25, 0.1), QPointF(0.25, 1.0), QPointF(1, 1));
    return curve;
}

#include "moc_frame_ticker.cpp"
