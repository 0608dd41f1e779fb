/*
 * Turns the time since the start into the ripple and breath values: setRunning starts the clock,
 * each timer step computes both from the elapsed time, and one ticked signal announces them
 * together.
 */
#include "views/dashboard/power/ambient_motion.h"

#include <QEasingCurve>
#include <QPointF>

namespace {

const QEasingCurve &easeInOut() {
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
        return c;
    }();
    return curve;
}

}  // namespace

namespace {

std::optional<qint64> heldAt;

}  // namespace

void AmbientMotion::holdAt(std::optional<qint64> ms) { heldAt = ms; }

AmbientMotion::AmbientMotion(QObject *parent) : QObject(parent) {
    _timer.setInterval(kStepMs);
    _timer.setTimerType(Qt::CoarseTimer);
    connect(&_timer, &QTimer::timeout, this, &AmbientMotion::step);
}

void AmbientMotion::setRunning(bool running) {
    // A repeated start must not set the clock back, or the motions would jump.
    if (running == _running) return;
    _running = running;
    if (running) {
        _since.start();
        // A held moment needs no timer; the single step below shows it.
        if (!heldAt) _timer.start();
        step();
    } else {
        _timer.stop();
        _ripple = 0;
        _breath = 1;
        Q_EMIT ticked();
    }
    Q_EMIT runningChanged();
}

double AmbientMotion::rippleAt(qint64 ms) { return double(ms % kRippleMs) / kRippleMs; }

double AmbientMotion::breathAt(qint64 ms) {
    // At 1350 ms the dot is falling, halfway through its second 900 ms: 1.3 - 0.6 * 0.5 = 1.0.
    const qint64 cycle = ms % (2 * kBreathMs);
    const bool rising = cycle < kBreathMs;
    const double t = easeInOut().valueForProgress(double(rising ? cycle : cycle - kBreathMs) / kBreathMs);
    return rising ? 0.7 + 0.6 * t : 1.3 - 0.6 * t;
}

void AmbientMotion::step() {
    const qint64 ms = heldAt ? *heldAt : _since.elapsed();
    _ripple = rippleAt(ms);
    _breath = breathAt(ms);
    Q_EMIT ticked();
}
