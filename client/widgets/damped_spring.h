#pragma once

// A mass on a damped spring released from `start` with `velocity`, pulled
// towards `end`. Under-, critically and over-damped springs all resolve to
// their closed forms, so a position is one evaluation at any time.
class DampedSpring {
public:
    struct Description {
        double mass = 1;
        double stiffness = 100;
        double damping = 20;
    };

    DampedSpring(Description spring, double start, double end, double velocity);

    // Position and velocity `seconds` after release.
    [[nodiscard]] double x(double seconds) const;
    [[nodiscard]] double dx(double seconds) const;
    // At rest: within 0.001 of the end and slower than 0.001 per second.
    [[nodiscard]] bool isDone(double seconds) const;

private:
    enum class Kind { critical, over, under };
    Kind _kind;
    double _end;
    double _r1 = 0, _r2 = 0;  // roots (over), or the decay rate (critical, under: _r1)
    double _w = 0;            // angular frequency (under)
    double _c1 = 0, _c2 = 0;
};

// The thumb's spring: mass 1, stiffness 503.551, damping 44.8799 (a hair
// above critical, so it settles without overshoot), from 0 to 1 at rest.
[[nodiscard]] DampedSpring thumbSpring();
