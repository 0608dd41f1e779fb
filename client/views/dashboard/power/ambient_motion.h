#pragma once

// The dashboard's endless motions while connected: the power button's ripple
// rings and the status dot's breathing. They are slow, so they step on one
// shared clock of 180 ms instead of every display frame: without a graphics
// card each frame of the window costs a few milliseconds of processor time,
// so an idle, connected window draws about 5.6 times a second, and both
// motions move in the same frames. At 180 ms a breath's half is five steps,
// so the dot reaches both ends of its breath; a ring grows about 6 of its
// 90 units a step.

#include "views/dashboard/power/power_button_logic.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <optional>
#include <QtQml/qqmlregistration.h>

class AmbientMotion : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the power button's controller")
    // The ripple controller's value, 0..1 every 2,800 ms.
    Q_PROPERTY(double ripple READ ripple NOTIFY ticked)
    // The dot's scale: 0.7 to 1.3 and back, 900 ms each way (ease-in-out); 1 at rest.
    Q_PROPERTY(double breath READ breath NOTIFY ticked)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
    // The two ripple rings (phase offsets 0 and 0.45): diameter and opacity.
    Q_PROPERTY(double firstRingDiameter READ firstRingDiameter NOTIFY ticked)
    Q_PROPERTY(double firstRingOpacity READ firstRingOpacity NOTIFY ticked)
    Q_PROPERTY(double secondRingDiameter READ secondRingDiameter NOTIFY ticked)
    Q_PROPERTY(double secondRingOpacity READ secondRingOpacity NOTIFY ticked)

public:
    static constexpr int kStepMs = 180;
    static constexpr int kRippleMs = 2800;
    static constexpr int kBreathMs = 900;
    static constexpr double kSecondRingOffset = 0.45;

    explicit AmbientMotion(QObject *parent = nullptr);

    [[nodiscard]] double ripple() const { return _ripple; }
    [[nodiscard]] double breath() const { return _breath; }
    [[nodiscard]] bool running() const { return _running; }
    [[nodiscard]] double firstRingDiameter() const { return rippleRing(_ripple, 0).diameter; }
    [[nodiscard]] double firstRingOpacity() const { return rippleRing(_ripple, 0).opacity; }
    [[nodiscard]] double secondRingDiameter() const { return rippleRing(_ripple, kSecondRingOffset).diameter; }
    [[nodiscard]] double secondRingOpacity() const { return rippleRing(_ripple, kSecondRingOffset).opacity; }
    // Starts from the beginning, or stops and rests.
    void setRunning(bool running);

    // Every motion shows the moment `ms` after its start and stays there, for
    // pictures of one moment that do not depend on how long the drawing took;
    // none: they move again from the next start.
    static void holdAt(std::optional<qint64> ms);

    // The values at `ms` since the start (pure; tests read them).
    [[nodiscard]] static double rippleAt(qint64 ms);
    [[nodiscard]] static double breathAt(qint64 ms);

Q_SIGNALS:
    void ticked();
    void runningChanged();

private:
    void step();

    QTimer _timer;
    QElapsedTimer _since;
    bool _running = false;
    double _ripple = 0;
    double _breath = 1;
};
