/*
 * Solves a damped spring once, in the constructor, and then evaluates position and velocity from
 * the stored coefficients. The sign of damping² − 4 · mass · stiffness picks one of three forms.
 * x() and dx() have to branch on that same kind, because the coefficients mean something different
 * in each.
 */
#include "widgets/damped_spring.h"

#include <cmath>

namespace {
constexpr double kTolerance = 1e-3;
}

DampedSpring::DampedSpring(Description spring, double start, double end, double velocity) : _end(end) {
    // Solved relative to the end, so the motion decays to 0 and x() adds _end back.
    const double distance = start - end;
    // For thumbSpring() this is about 2014.2054 − 2014.2040 = 0.0014, just above 0, so it takes
    // the over-damped branch with roots near −22.46 and −22.42.
    const double cmk = spring.damping * spring.damping - 4 * spring.mass * spring.stiffness;
    if (cmk == 0) {
        _kind = Kind::critical;
        _r1 = -spring.damping / (2 * spring.mass);
        _c1 = distance;
        _c2 = velocity - _r1 * distance;
    } else if (cmk > 0) {
        _kind = Kind::over;
        _r1 = (-spring.damping - std::sqrt(cmk)) / (2 * spring.mass);
        _r2 = (-spring.damping + std::sqrt(cmk)) / (2 * spring.mass);
        // Follows from the release conditions _c1 + _c2 = distance and _r1 · _c1 + _r2 · _c2 =
        // velocity. The divisor is not 0 here, since cmk > 0 keeps the roots apart.
        _c2 = (velocity - _r1 * distance) / (_r2 - _r1);
        _c1 = distance - _c2;
    } else {
        _kind = Kind::under;
        _w = std::sqrt(4 * spring.mass * spring.stiffness - spring.damping * spring.damping) / (2 * spring.mass);
        _r1 = -spring.damping / (2 * spring.mass);
        _c1 = distance;
        _c2 = (velocity - _r1 * distance) / _w;
    }
}

double DampedSpring::x(double t) const {
    switch (_kind) {
    case Kind::critical:
        return _end + (_c1 + _c2 * t) * std::exp(_r1 * t);
    case Kind::over:
        return _end + _c1 * std::exp(_r1 * t) + _c2 * std::exp(_r2 * t);
    case Kind::under:
        return _end + std::exp(_r1 * t) * (_c1 * std::cos(_w * t) + _c2 * std::sin(_w * t));
    }
    return _end;
}

double DampedSpring::dx(double t) const {
    switch (_kind) {
    case Kind::critical: {
        const double power = std::exp(_r1 * t);
        return _r1 * (_c1 + _c2 * t) * power + _c2 * power;
    }
    case Kind::over:
        return _c1 * _r1 * std::exp(_r1 * t) + _c2 * _r2 * std::exp(_r2 * t);
    case Kind::under: {
        const double power = std::exp(_r1 * t);
        const double cosine = std::cos(_w * t);
        const double sine = std::sin(_w * t);
        return power * (_c2 * _w * cosine - _c1 * _w * sine) + _r1 * power * (_c2 * sine + _c1 * cosine);
    }
    }
    return 0;
}

// Both tests are needed: an under-damped spring passes the end at speed, and stands still for an
// instant at each turning point away from it.
bool DampedSpring::isDone(double t) const { return std::abs(x(t) - _end) < kTolerance && std::abs(dx(t)) < kTolerance; }

DampedSpring thumbSpring() { return DampedSpring({1.0, 503.551, 44.8799}, 0, 1, 0); }
