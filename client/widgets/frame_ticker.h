#pragma once

#include "widgets/damped_spring.h"

#include <QAbstractAnimation>
#include <QEasingCurve>

#include <functional>

// Calls back on every animation frame while running; time is the ticker's
// own milliseconds since it last started. Driven by Qt's animation timer, so
// in a window it follows the display's frames.
class FrameTicker final : public QAbstractAnimation {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FrameTicker)

public:
    explicit FrameTicker(std::function<void()> onFrame, QObject *parent = nullptr);

    [[nodiscard]] int duration() const override { return -1; }
    // Starts when stopped; returns the current time either way. The first
    // frame comes later, so a caller can start animations right after.
    int ensureRunning();
    [[nodiscard]] int now() const { return currentTime(); }

protected:
    void updateCurrentTime(int) override;

private:
    std::function<void()> _onFrame;
    bool _starting = false;
};

// A controller value 0..1 that runs along the thumb spring from 0 whenever it
// restarts, whatever value it held.
class SpringProgress {
public:
    void restart(int nowMs);
    // Sets the value at rest (a controller made at its end, for example).
    void set(double value);
    // Advances to `nowMs`; settles at 1 once the spring is at rest.
    void advance(int nowMs);
    [[nodiscard]] double value() const { return _value; }
    [[nodiscard]] bool isRunning() const { return _running; }

private:
    double _value = 0;
    bool _running = false;
    int _startMs = 0;
};

// A value eased from one number to another over a fixed duration.
class EasedValue {
public:
    EasedValue(double initial, int durationMs, QEasingCurve curve);

    void animateTo(double target, int nowMs);
    void advance(int nowMs);
    [[nodiscard]] double value() const { return _value; }
    [[nodiscard]] double target() const { return _to; }
    [[nodiscard]] bool isRunning() const { return _running; }

private:
    double _value;
    double _from;
    double _to;
    int _durationMs;
    QEasingCurve _curve;
    int _startMs = 0;
    bool _running = false;
};

// The standard "ease" cubic (0.25, 0.1, 0.25, 1.0).
[[nodiscard]] QEasingCurve easeCurve();
