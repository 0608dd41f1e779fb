/*
 * Moves the exit view through its phases and tells it of each change by signal. show() puts the
 * view in place and takes the start time, and that time is what opens setPhase() and finish(), so
 * both do nothing until an insert has succeeded.
 */
#include "controller/exiting_overlay.h"

#include "common/clock.h"
#include "common/future_ext.h"

ExitingOverlay &ExitingOverlay::instance() {
    static ExitingOverlay overlay;
    return overlay;
}

ExitingOverlay::ExitingOverlay(QObject *parent) : QObject(parent) {}

ExitingOverlay::~ExitingOverlay() = default;

void ExitingOverlay::setVisible(bool visible) {
    if (_visible == visible) return;
    _visible = visible;
    Q_EMIT visibleChanged();
}

void ExitingOverlay::changePhase(ExitPhase phase) {
    if (_phase == phase) return;
    _phase = phase;
    Q_EMIT phaseChanged();
}

void ExitingOverlay::show() {
    if (shown() || !_host) return;
    changePhase(ExitPhase::disconnecting);
    setVisible(false);
    if (!_host->insert(*this)) return;
    _shownAt = Clock::instance().monotonic();
    // The host may run this after the overlay is gone, so the token is checked before any member
    // is touched.
    _host->afterNextFrame([this, life = _lifetime.token()] {
        if (!life.ended()) setVisible(true);
    });
}

void ExitingOverlay::setPhase(ExitPhase phase) {
    if (shown()) changePhase(phase);
}

QCoro::Task<> ExitingOverlay::finish() {
    if (!shown()) co_return;
    changePhase(ExitPhase::done);
    const auto shownFor = Clock::instance().monotonic() - *_shownAt;
    // Shown 400 ms ago, it waits 1100 ms here.
    if (shownFor < kMinimumShown) co_await sleepFor(kMinimumShown - shownFor);
    co_await sleepFor(kDoneHold);
    setVisible(false);
    co_await sleepFor(kFadeOut);
}
