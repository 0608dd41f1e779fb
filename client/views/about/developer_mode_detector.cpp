/*
 * Keeps the tap count and a single-shot timer that each counted tap restarts; when the timer runs
 * out, the count returns to 0.
 */
#include "views/about/developer_mode_detector.h"

DeveloperModeDetector::DeveloperModeDetector(QObject *parent) : QObject(parent) {
    _reset.setSingleShot(true);
    _reset.setInterval(kWindowMs);
    connect(&_reset, &QTimer::timeout, this, [this] { setCount(0); });
}

void DeveloperModeDetector::tap() {
    // With kTaps at 5, taps one to four store 1 to 4; the fifth stores 0 and fires, so the count
    // never reads 5.
    if (_count + 1 < kTaps) {
        setCount(_count + 1);
        _reset.start();  // restarts: the window runs from this tap
        return;
    }
    _reset.stop();
    setCount(0);
    Q_EMIT triggered();
}

void DeveloperModeDetector::setCount(int count) {
    if (_count == count) return;
    _count = count;
    Q_EMIT countChanged();
}
